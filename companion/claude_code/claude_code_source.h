#pragma once
// Claude Code's sessions: the transcripts in projects/<key>/<session id>.jsonl and the live registry
// sessions/<pid>.json of each running interactive CLI, under $CLAUDE_CONFIG_DIR, else ~/.claude.

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "companion/claude_code/claude_transcript.h"
#include "companion/core/followed_file.h"
#include "companion/core/listed_folder_source.h"

namespace brellan::companion {

// How long a headless session (no registry entry ever) counts as running after its last write.
inline constexpr double claudeHeadlessWindowSeconds = 120;

class ClaudeCodeSource final : public ListedFolderSource {
 public:
  // `procRoot`: /proc, or a test's stand-in for it.
  explicit ClaudeCodeSource(std::filesystem::path root, std::filesystem::path procRoot = "/proc");

  std::string_view agent() const override;
  SourceCapabilities capabilities() const override;
  std::vector<std::filesystem::path> watchedFolders() const override;
  void noteChange(const std::filesystem::path& folder, std::string_view name) override;
  bool update(bool everything) override;
  bool hasSession(const std::string& id) const override { return transcripts_.count(id) > 0; }
  Liveness liveness(const std::string& id, ProcessLiveness& processes) const override;
  std::vector<WidgetSnapshot::Session> rows(ProcessLiveness& processes, foundation::Date now) const override;
  std::vector<pid_t> processes() const override;
  std::optional<foundation::Date> changesAt(foundation::Date now) const override;
  std::uint64_t bytesRead() const override;

  // The default folder: $CLAUDE_CONFIG_DIR, else ~/.claude.
  static std::filesystem::path defaultRoot();

 private:
  // A transcript's row is kept with its liveness and whether a live registry entry told it then;
  // made again when a line is read, when a registry entry is read, and whenever either differs now.
  struct MadeWith {
    Liveness alive;
    bool registered;
    bool operator==(const MadeWith&) const = default;
  };
  using Transcript = FollowedFile<claude_code::TranscriptFacts, MadeWith>;
  void forgetRows();
  void list();
  void read(Transcript& transcript);
  void readRegistry(const std::string& fileName);
  const claude_code::RegistryEntry* liveEntry(const std::string& id) const;
  claude_code::TranscriptFacts factsNow(const Transcript& transcript) const;

  std::set<std::string> changedTranscripts_;  // ids
  std::set<std::string> changedRegistry_;     // file names
  std::map<std::string, Transcript> transcripts_;  // by session id
  std::set<std::filesystem::path> projectFolders_;
  std::map<std::string, claude_code::RegistryEntry> registry_;  // by file name
  claude_code::TranscriptFolder folder_;
};

}  // namespace brellan::companion
