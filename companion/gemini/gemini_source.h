#pragma once
// Gemini CLI's sessions: tmp/<project>/chats/session-<time>-<id8>.jsonl under ~/.gemini (or
// $GEMINI_CLI_HOME/.gemini), the projects' folders named in projects.json. A record whose id was seen
// before replaces the earlier one; "$set" updates the metadata, "$rewindTo" drops a message and all
// after it, "$patch" changes messages in place.
//
// Nothing on disk tells that a session still runs. Where /proc lists processes, a project's sessions
// are alive while a Gemini CLI process works in the project's folder: with one such process, only the
// project's most recently written session; with several, the as many most recent ones. Where /proc
// lists none (not mounted, or hidden), a session counts as running for geminiQuietWindowSeconds after
// its last write.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "companion/core/followed_file.h"
#include "companion/core/json_line.h"
#include "companion/core/listed_folder_source.h"

namespace brellan::companion {

inline constexpr double geminiQuietWindowSeconds = 600;

namespace gemini {

struct ToolCall {
  std::string name;
  std::string status;  // "scheduled" until it has run
  std::string question;   // ask_user
  std::string intent;     // update_topic's strategic_intent
  std::string topicTitle; // update_topic's title
  std::string description;
  bool todos = false;  // write_todos: the counts below are its list's
  std::int64_t todosDone = 0;
  std::int64_t todosTotal = 0;
  std::string todoInProgress;
};

struct Message {
  std::string id;
  std::string type;  // user, gemini, info, error, warning
  bool prompt = false;
  bool toolResult = false;
  bool text = false;  // a gemini record with text
  std::string promptText;
  std::vector<ToolCall> calls;
};

struct ChatFacts {
  std::string sessionId;
  bool subagent = false;
  std::string summary;
  std::vector<Message> messages;  // in order, the last record of each id in its place
  std::optional<foundation::Date> lastUpdated;
};

class ChatFolder {
 public:
  void fold(ChatFacts& facts, std::string_view line);

 private:
  JsonLineParser parser_;
};

}  // namespace gemini

class GeminiSource final : public ListedFolderSource {
 public:
  explicit GeminiSource(std::filesystem::path root, std::filesystem::path procRoot = "/proc");

  std::string_view agent() const override;
  SourceCapabilities capabilities() const override;
  std::vector<std::filesystem::path> watchedFolders() const override;
  void noteChange(const std::filesystem::path& folder, std::string_view name) override;
  bool update(bool everything) override;
  bool hasSession(const std::string& id) const override;
  Liveness liveness(const std::string& id, ProcessLiveness& processes) const override;
  std::vector<WidgetSnapshot::Session> rows(ProcessLiveness& processes, foundation::Date now) const override;
  std::vector<pid_t> processes() const override;
  void processEnded() override { scan_.reset(); }
  std::optional<foundation::Date> changesAt(foundation::Date now) const override;
  std::uint64_t bytesRead() const override;

  // $GEMINI_CLI_HOME/.gemini, else ~/.gemini.
  static std::filesystem::path defaultRoot();

 private:
  // A chat's row is kept with whether it was alive then; made again when a line is read, when
  // projects.json is read, and whenever it is alive or not alive now otherwise.
  struct Chat : FollowedFile<gemini::ChatFacts, bool> {
    std::string project;  // its short id
    foundation::Date updatedAt() const;
  };
  struct ProcessScan {
    bool anySeen = false;  // /proc lists processes: the check can be trusted
    std::map<std::filesystem::path, std::vector<pid_t>> byFolder;  // by working folder
  };
  void list();
  void read(Chat& chat);
  void readProjects();
  ProcessScan scan() const;
  // The sessions judged alive now, by file.
  std::set<std::filesystem::path> aliveNow(const ProcessScan& processes, foundation::Date now) const;

  std::set<std::filesystem::path> changed_;
  std::map<std::filesystem::path, Chat> chats_;  // by file
  std::set<std::filesystem::path> folders_;
  std::map<std::string, std::filesystem::path> projectRoots_;  // by short id
  gemini::ChatFolder folder_;
  // The process scan, made again after each update (a session file written, a followed process ended).
  mutable std::optional<ProcessScan> scan_;
  // What each pid listed in /proc was found to be, so that a scan looks only at new processes. A
  // process first seen less than lookAgainSeconds ago is looked at again while it is not Gemini's: a
  // shell's child becomes the CLI only once it has run exec.
  struct Looked {
    bool gemini = false;
    std::filesystem::path cwd;
    double firstSeen = 0;  // monotonic seconds
  };
  mutable std::map<pid_t, Looked> looked_;
  // A look for a process that may have resumed a session is made at most once a second: when it
  // is asked for sooner, it is made at that moment (rescanAt_, announced by changesAt).
  mutable double lastScanAt_ = -1e300;  // monotonic seconds
  mutable std::optional<double> rescanAt_;
};

}  // namespace brellan::companion
