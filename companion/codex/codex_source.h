#pragma once
// Codex CLI's sessions: the rollouts in sessions/YYYY/MM/DD/rollout-<time>-<thread id>.jsonl under
// $CODEX_HOME, else ~/.codex, with their names in session_index.jsonl. A session runs while some
// process holds the lock of thread-writer-locks/<id>.lock, as /proc/locks tells: the lock is never
// taken here (a Codex process opening the thread at that moment would fail).

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "companion/core/followed_file.h"
#include "companion/core/json_line.h"
#include "companion/core/listed_folder_source.h"

namespace brellan::companion {

namespace codex {

struct OpenCall {
  std::string name;
  std::string question;  // request_user_input: its first question
  std::string activity;  // exec_command: its justification, else its command
  std::uint64_t order = 0;
};

struct RolloutFacts {
  std::uint64_t order = 0;
  std::string id;  // session_meta's
  std::string cwd;
  std::string repositoryURL;
  std::string firstPrompt;
  std::uint64_t lastTurnBegin = 0;  // task_started
  std::uint64_t lastTurnEnd = 0;    // task_complete, turn_aborted
  std::map<std::string, OpenCall> openCalls;  // by call_id
  std::string latestToolName;
  std::int64_t planDone = 0;
  std::int64_t planTotal = 0;
  std::string planInProgress;
  std::optional<foundation::Date> lastTimestamp;
};

class RolloutFolder {
 public:
  void fold(RolloutFacts& facts, std::string_view line);

 private:
  JsonLineParser parser_;
  JsonLineParser argumentsParser_;
};

// The thread id in a rollout's file name; absent for other names (.zst ones among them).
std::optional<std::string> rolloutId(std::string_view fileName);

}  // namespace codex

class CodexSource final : public ListedFolderSource {
 public:
  explicit CodexSource(std::filesystem::path root, std::filesystem::path procRoot = "/proc");

  std::string_view agent() const override;
  SourceCapabilities capabilities() const override;
  std::vector<std::filesystem::path> watchedFolders() const override;
  void noteChange(const std::filesystem::path& folder, std::string_view name) override;
  bool update(bool everything) override;
  bool hasSession(const std::string& id) const override { return rollouts_.count(id) > 0; }
  Liveness liveness(const std::string& id, ProcessLiveness& processes) const override;
  std::vector<WidgetSnapshot::Session> rows(ProcessLiveness& processes, foundation::Date now) const override;
  std::vector<pid_t> processes() const override;
  void processEnded() override { forgetHolders(); }
  std::uint64_t bytesRead() const override;

  // $CODEX_HOME, else ~/.codex.
  static std::filesystem::path defaultRoot();

 private:
  // A rollout's row is kept with whether its thread was held then; made again when a line is read,
  // when the index is read, and whenever it is held or not held now otherwise.
  using Rollout = FollowedFile<codex::RolloutFacts, bool>;
  void list();
  void read(Rollout& rollout);
  void readIndex();
  // The pids holding the lock of the session's lock file, from /proc/locks as read since the last update.
  std::vector<pid_t> holders(const std::string& id) const;
  void forgetHolders();

  bool indexChanged_ = true;
  bool locksChanged_ = false;
  std::set<std::string> changed_;
  std::map<std::string, Rollout> rollouts_;  // by thread id
  std::set<std::filesystem::path> dayFolders_;  // and the year and month folders above them
  AppendedLines index_;
  std::map<std::string, std::string> names_;  // thread_name by id
  codex::RolloutFolder folder_;
  // /proc/locks parsed by device, read again after each update (a lock taken or released changes
  // the lock folder; a holder that ends is followed with a pidfd, which brings an update).
  mutable std::map<dev_t, std::map<ino_t, std::vector<pid_t>>> holdersByDevice_;
  mutable std::optional<std::string> procLocks_;
  mutable std::map<std::string, std::vector<pid_t>> holdersById_;
  // Each thread's lock file (device and inode; absent when there is none), read again when the lock
  // folder changes.
  mutable std::map<std::string, std::optional<std::pair<dev_t, ino_t>>> lockFiles_;
};

}  // namespace brellan::companion
