#pragma once
// Claude Code's sessions: the transcripts in projects/<key>/<session id>.jsonl and the live registry
// sessions/<pid>.json of each running interactive CLI, under $CLAUDE_CONFIG_DIR, else ~/.claude.

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "companion/claude_code/claude_transcript.h"
#include "companion/core/agent_row.h"
#include "companion/core/appended_lines.h"
#include "companion/core/session_source.h"

namespace brellan::companion {

// How long a headless session (no registry entry ever) counts as running after its last write.
inline constexpr double claudeHeadlessWindowSeconds = 120;

class ClaudeCodeSource final : public SessionSource {
 public:
  // `procRoot`: /proc, or a test's stand-in for it.
  explicit ClaudeCodeSource(std::filesystem::path root, std::filesystem::path procRoot = "/proc");

  std::string_view agent() const override;
  const std::filesystem::path& root() const override { return root_; }
  SourceCapabilities capabilities() const override;
  std::vector<std::filesystem::path> watchedFolders() const override;
  std::optional<std::uint64_t> foldersVersion() const override { return listings_; }
  void noteChange(const std::filesystem::path& folder, std::string_view name) override;
  bool update(bool everything) override;
  bool hasSession(const std::string& id) const override { return transcripts_.count(id) > 0; }
  Liveness liveness(const std::string& id, ProcessLiveness& processes) const override;
  std::vector<WidgetSnapshot::Session> rows(ProcessLiveness& processes, foundation::Date now) const override;
  std::vector<pid_t> processes() const override;
  std::optional<foundation::Date> changesAt(foundation::Date now) const override;
  std::string problem() const override { return problem_; }
  std::uint64_t bytesRead() const override;

  // The default folder: $CLAUDE_CONFIG_DIR, else ~/.claude.
  static std::filesystem::path defaultRoot();

 private:
  struct Transcript {
    std::filesystem::path file;
    AppendedLines lines;
    claude_code::TranscriptFacts facts;
    // Its row as last made, with the liveness and whether a live registry entry told it then; made
    // again when a line is read, when a registry entry is read, and whenever either differs now.
    struct Made {
      Liveness alive;
      bool registered;
      WidgetSnapshot::Session row;
    };
    mutable std::optional<Made> made;
  };
  void forgetRows();
  void list();
  void read(Transcript& transcript);
  void readRegistry(const std::string& fileName);
  const claude_code::RegistryEntry* liveEntry(const std::string& id) const;
  claude_code::TranscriptFacts factsNow(const Transcript& transcript) const;

  std::filesystem::path root_;
  std::filesystem::path procRoot_;
  bool listed_ = false;
  std::uint64_t listings_ = 0;  // each listing may find other folders
  bool listAgain_ = true;
  std::set<std::string> changedTranscripts_;  // ids
  std::set<std::string> changedRegistry_;     // file names
  std::map<std::string, Transcript> transcripts_;  // by session id
  std::set<std::filesystem::path> projectFolders_;
  std::map<std::string, claude_code::RegistryEntry> registry_;  // by file name
  claude_code::TranscriptFolder folder_;
  mutable RepositoryCache repositories_;
  std::string problem_;
};

}  // namespace brellan::companion
