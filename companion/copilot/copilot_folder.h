#pragma once
// The user's Copilot folder as the companion sees it: every session folder of session-state/,
// each read once and then again only in the parts that changed. Nothing there is ever written,
// created, locked or renamed.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "companion/copilot/event_log.h"
#include "companion/copilot/session_mapping.h"
#include "companion/copilot/session_liveness.h"
#include "companion/copilot/todo_counts.h"
#include "companion/copilot/workspace_file.h"
#include "model/widget_snapshot.h"

namespace brellan::companion {

// The parts of a session folder, to say what changed.
enum SessionPart : unsigned {
  logPart = 1u << 0,
  workspacePart = 1u << 1,
  todosPart = 1u << 2,
  locksPart = 1u << 3,
  allParts = logPart | workspacePart | todosPart | locksPart,
};

// The part of a session folder a file of that name belongs to; 0 for files of no interest.
unsigned sessionPartOf(std::string_view fileName);

// Whether a name in session-state/ can be a session id: a plain name that stays inside the folder
// and can be written to the snapshot (UTF-8 without control characters).
bool isSessionFolderName(std::string_view name);

class CopilotFolder {
 public:
  explicit CopilotFolder(std::filesystem::path home, LogReadLimits limits = {});

  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path sessionState() const { return home_ / "session-state"; }

  // Lists session-state/ again: new folders are read whole, vanished ones are forgotten.
  // `beforeReading` is called with each new folder's id before it is read, so that a watch set up
  // there misses no change made during the read.
  void rescan(const std::function<void(const std::string&)>& beforeReading = {});
  // Reads the changed parts of one folder again; an unknown id is read as a new folder. The log and
  // the lock files are read at once; the workspace file and the to-do list only when loadDetails
  // asks for them, since only listed sessions need them.
  void refresh(const std::string& id, unsigned parts);
  // Reads the workspace files and to-do lists of these sessions that changed since last read.
  void loadDetails(const std::vector<std::string>& ids);
  void forget(const std::string& id);

  // The folder or its session-state/ exists but cannot be read.
  bool needsAccess() const { return needsAccess_; }
  // Whether a folder of that id was there at the last listing.
  bool hasFolder(const std::string& id) const { return sessions_.count(id) > 0; }
  // The ids of every folder followed, sessions or not yet.
  std::vector<std::string> folderIDs() const;
  // The pids that may hold a folder open, alive or not: those of its lock files, and the CLI that
  // open-sessions-state.json says has it open.
  std::vector<pid_t> lockPids(const std::string& id) const;

  // One row per folder whose log is a session's, liveness judged now; pins left absent. Titles and
  // progress are from details read so far (see loadDetails).
  std::vector<WidgetSnapshot::Session> describe(ProcessLiveness& liveness) const;
  std::vector<WidgetSnapshot::Session> describe() const {
    ProcessLiveness liveness;
    return describe(liveness);
  }
  // The rows of those ids alone, in that order (ids that are not sessions are left out).
  std::vector<WidgetSnapshot::Session> describe(const std::vector<std::string>& ids, ProcessLiveness& liveness) const;

  // The row of one session with where each of its fields came from (which process keeps it open
  // among them); absent when the id is not a session's.
  std::optional<std::pair<WidgetSnapshot::Session, std::vector<FieldSource>>> explain(const std::string& id,
                                                                                      ProcessLiveness& liveness) const;

  // The newest `copilotVersion` of the sessions' logs read so far ("" when none tells).
  std::string newestCopilotVersion() const;

  // Bytes read from logs so far.
  std::uint64_t logBytesRead() const;

 private:
  struct Tracked {
    EventLog log;
    WorkspaceFacts workspace;
    TodoCounts todos;
    std::optional<TodoFilesStamp> todoStamp;  // of the files the counts were read from
    std::vector<pid_t> lockPids;
    std::optional<foundation::Date> lockTime;  // the newest lock file's change
    unsigned staleDetails = workspacePart | todosPart;  // not read since they last changed
  };
  // Reads the parts of the folder `name` (relative to the open folder `parent`, or AT_FDCWD).
  void read(Tracked& tracked, int parent, const char* name, unsigned parts);
  std::optional<WidgetSnapshot::Session> describeOne(const std::string& id, const Tracked& tracked,
                                                     ProcessLiveness& liveness,
                                                     std::vector<FieldSource>* explanation = nullptr) const;

  std::filesystem::path home_;
  LogReadLimits limits_;
  bool needsAccess_ = false;
  std::map<std::string, Tracked> sessions_;
  std::map<std::string, pid_t> openHolders_;  // by session id, from open-sessions-state.json
  EventDecoder decoder_;
  TodoCounter todoCounter_;
};

}  // namespace brellan::companion
