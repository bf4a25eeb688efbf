#include "companion/copilot/copilot_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <set>

#include "platform/foundation/file_descriptor.h"
#include "companion/copilot/format_drift.h"
#include "companion/copilot/open_sessions.h"
#include "companion/copilot/session_liveness.h"
#include "companion/copilot/session_mapping.h"
#include "companion/core/untrusted_text.h"

namespace brellan::companion {
namespace {

constexpr std::size_t maxNameBytes = 255;

// Closes the listing when its unique_ptr goes out of scope, on every way out of rescan. unique_ptr
// skips the deleter for a null pointer, so a failed opendir is not closed.
struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

// Tells a folder that exists but may not be read from one that is not there; only the first sets
// needsAccess_.
bool isDeniedAccess(int error) { return error == EACCES || error == EPERM; }

// When the newest of these lock files last changed: the time of a session that has no event yet.
std::optional<foundation::Date> newestLockTime(int folder, const std::vector<pid_t>& pids) {
  std::optional<foundation::Date> newest;
  for (const pid_t pid : pids) {
    struct stat info {};
    const std::string name = "inuse." + std::to_string(pid) + ".lock";
    // A lock file can vanish between the listing and this call, as its CLI ends; it is passed
    // over. A folder handle of -1 fails here as well, so the result is then absent.
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // File times count from 1970 and Date from 2001, 978307200 seconds later: a file changed at
    // 1700000000.5 gets 721692800.5.
    const foundation::Date when{static_cast<double>(info.st_mtim.tv_sec) + info.st_mtim.tv_nsec / 1e9 - 978307200};
    if (!newest || when > *newest) newest = when;
  }
  return newest;
}

}  // namespace

// Gives the flag to pass to refresh for a changed file, or 0 for a file no row depends on.
unsigned sessionPartOf(std::string_view fileName) {
  if (fileName == "events.jsonl") return logPart;
  if (fileName == "workspace.yaml") return workspacePart;
  if (fileName == "session.db" || fileName == "session.db-wal" || fileName == "session.db-journal") return todosPart;
  if (lockFilePid(fileName)) return locksPart;
  return 0;
}

// Names come from the disk and from callers and are joined to the sessions' path. Refusing an
// empty name, "..", "." and any slash keeps that path exactly one level below the folder.
bool isSessionFolderName(std::string_view name) {
  if (name.empty() || name.size() > maxNameBytes || name == "." || name == ".." ||
      name.find('/') != std::string_view::npos) {
    return false;
  }
  // Cleaning changes nothing in a name that is UTF-8 with no control characters or spaces to fold.
  return cleanText(name, maxNameBytes) == name;
}

CopilotFolder::CopilotFolder(std::filesystem::path home, LogReadLimits limits)
    : home_(std::move(home)), limits_(limits) {}

// Adds the folders that are new and drops those that are gone; a session already in the table is
// not read again, which is refresh's work. beforeReading is called with a new session's name ahead
// of its first read, so that the caller can act before any of its files are opened.
void CopilotFolder::rescan(const std::function<void(const std::string&)>& beforeReading) {
  needsAccess_ = false;
  struct stat info {};
  if (::stat(home_.c_str(), &info) != 0) {
    // errno must be looked at before another call can change it. With the home folder out of reach
    // no session can be vouched for, so the table is emptied.
    needsAccess_ = isDeniedAccess(errno);
    sessions_.clear();
    return;
  }
  const std::unique_ptr<DIR, CloseFolder> folder(::opendir(sessionState().c_str()));
  if (!folder) {
    needsAccess_ = isDeniedAccess(errno);
    sessions_.clear();
    return;
  }
  // The only place where the open sessions' holders are read; refresh leaves them as they were, so
  // a change to them shows after the next rescan.
  openHolders_ = readOpenSessionHolders(home_);
  std::set<std::string> present;
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string name = entry->d_name;
    if (!isSessionFolderName(name)) continue;
    // A symlink would lead out of the folder: only real folders are sessions. The listing tells
    // the type on most file systems (as lstat would); the others say "unknown".
    if (entry->d_type != DT_DIR) {
      // Only DT_UNKNOWN goes on to the fstatat; the || skips every other known type, symlinks
      // included, without a system call.
      struct stat entryInfo {};
      if (entry->d_type != DT_UNKNOWN ||
          ::fstatat(::dirfd(folder.get()), name.c_str(), &entryInfo, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISDIR(entryInfo.st_mode)) {
        continue;
      }
    }
    present.insert(name);
    if (!sessions_.count(name)) {
      if (beforeReading) beforeReading(name);
      auto item = sessions_.try_emplace(name, Tracked{EventLog(limits_), {}, {}, {}, {}, {}}).first;
      read(item->second, ::dirfd(folder.get()), name.c_str(), allParts);
    }
  }
  // Removal waits for the listing to end, when present holds every folder seen.
  std::erase_if(sessions_, [&](const auto& item) { return !present.count(item.first); });
}

// A session not yet in the table is read whole, whatever parts say, since nothing of it is known.
// Its entry stays even if the folder cannot be opened, until forget or a rescan removes it.
void CopilotFolder::refresh(const std::string& id, unsigned parts) {
  if (!isSessionFolderName(id)) return;
  auto [item, inserted] = sessions_.try_emplace(id, Tracked{EventLog(limits_), {}, {}, {}, {}, {}});
  read(item->second, AT_FDCWD, (sessionState() / id).c_str(), inserted ? allParts : parts);
}

void CopilotFolder::forget(const std::string& id) { sessions_.erase(id); }

void CopilotFolder::read(Tracked& tracked, int parent, const char* name, unsigned parts) {
  // One handle on the folder for the files read now: its path is walked once, never through a
  // symlink. A folder that cannot be opened keeps its log's facts and has no lock files.
  const foundation::FileDescriptor folder(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (parts & logPart && folder.get() >= 0) tracked.log.update(folder.get(), "events.jsonl", decoder_);
  // Without the folder the list is emptied, not kept: old pids could otherwise make a vanished
  // session look live.
  if (parts & locksPart) tracked.lockPids = folder.get() >= 0 ? lockFilePids(folder.get()) : std::vector<pid_t>{};
  // The lock files' time dates only a session whose log has no timestamp: a stat each, saved for
  // the others (nearly all), and taken again whenever the log or the lock files change.
  if (parts & (logPart | locksPart)) {
    tracked.lockTime = tracked.log.facts().lastTimestamp ? std::nullopt : newestLockTime(folder.get(), tracked.lockPids);
  }
  // Flags add up over several reads until loadDetails clears them, so no change is lost in
  // between. The log and lock flags are masked out because they have been dealt with above.
  tracked.staleDetails |= parts & (workspacePart | todosPart);
}

// Does the costlier reads for the given sessions alone, leaving the others marked stale. Ids not
// in the table are passed over.
void CopilotFolder::loadDetails(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    const auto found = sessions_.find(id);
    if (found == sessions_.end()) continue;
    Tracked& tracked = found->second;
    const std::filesystem::path folder = sessionState() / id;
    if (tracked.staleDetails & workspacePart) tracked.workspace = readWorkspaceFile(folder / "workspace.yaml");
    // Read again only when the database or its log changed: a rescan of everything costs two lstats.
    if (tracked.staleDetails & todosPart) {
      if (const auto counts = todoCounter_.readIfChanged(folder / "session.db", tracked.todoStamp)) tracked.todos = *counts;
    }
    tracked.staleDetails = 0;
  }
}

std::vector<std::string> CopilotFolder::folderIDs() const {
  std::vector<std::string> ids;
  for (const auto& [id, tracked] : sessions_) ids.push_back(id);
  return ids;
}

// Gives the recorded pids without asking whether they still run, and one pid can appear twice,
// from a lock file and from the list of open sessions.
std::vector<pid_t> CopilotFolder::lockPids(const std::string& id) const {
  const auto found = sessions_.find(id);
  std::vector<pid_t> pids = found == sessions_.end() ? std::vector<pid_t>{} : found->second.lockPids;
  if (const auto holder = openHolders_.find(id); holder != openHolders_.end()) pids.push_back(holder->second);
  return pids;
}

// Makes one row, or nothing when the folder is no session yet. The explanation is filled only when
// a list is passed, so ordinary rows do not pay for it.
std::optional<WidgetSnapshot::Session> CopilotFolder::describeOne(const std::string& id, const Tracked& tracked,
                                                                  ProcessLiveness& liveness,
                                                                  std::vector<FieldSource>* explanation) const {
  const SessionFacts& facts = tracked.log.facts();
  bool locked = false;
  for (const pid_t pid : tracked.lockPids) locked = locked || liveness.isAlive(pid);
  const auto holder = openHolders_.find(id);
  // Counts only when no live process has a lock file, so a session that is locked and also listed
  // as open is treated as locked.
  const bool heldBeforePrompt = !locked && holder != openHolders_.end() && liveness.isAlive(holder->second);
  // A folder whose log has no line yet is a session only while a CLI has it open.
  if (!facts.started && !(facts.events == 0 && (locked || heldBeforePrompt))) return std::nullopt;
  const SessionSources sources{facts,         tracked.log.skippedMiddle(), tracked.workspace, tracked.todos,
                               locked || heldBeforePrompt, heldBeforePrompt, tracked.lockTime};
  if (explanation != nullptr) {
    // Ended processes are listed too, which shows why a session with a lock file left behind is
    // not live.
    for (const pid_t pid : tracked.lockPids) {
      explanation->push_back(FieldSource{"status", "inuse." + std::to_string(pid) + ".lock", 0,
                                         liveness.isAlive(pid) ? "its process runs" : "its process has ended"});
    }
    if (holder != openHolders_.end()) {
      explanation->push_back(FieldSource{"status", "../../open-sessions-state.json", 0,
                                         "listed as open; the CLI that opened it, pid " + std::to_string(holder->second) +
                                             (liveness.isAlive(holder->second) ? ", runs" : ", has ended")});
    }
  }
  return describeSession(id, sources, explanation);
}

std::vector<WidgetSnapshot::Session> CopilotFolder::describe(ProcessLiveness& liveness) const {
  std::vector<WidgetSnapshot::Session> rows;
  for (const auto& [id, tracked] : sessions_) {
    if (auto row = describeOne(id, tracked, liveness)) rows.push_back(std::move(*row));
  }
  return rows;
}

// Rows follow the order of ids; an id that is not tracked or makes no row is left out, so the
// result can be shorter than the request.
std::vector<WidgetSnapshot::Session> CopilotFolder::describe(const std::vector<std::string>& ids,
                                                             ProcessLiveness& liveness) const {
  std::vector<WidgetSnapshot::Session> rows;
  for (const std::string& id : ids) {
    const auto found = sessions_.find(id);
    if (found == sessions_.end()) continue;
    if (auto row = describeOne(id, found->second, liveness)) rows.push_back(std::move(*row));
  }
  return rows;
}

// Works the row out again together with its sources. Absent both for an unknown id and for a
// folder that makes no row, so a caller needs a fallback for each.
std::optional<std::pair<WidgetSnapshot::Session, std::vector<FieldSource>>> CopilotFolder::explain(
    const std::string& id, ProcessLiveness& liveness) const {
  const auto found = sessions_.find(id);
  if (found == sessions_.end()) return std::nullopt;
  std::vector<FieldSource> explanation;
  auto row = describeOne(id, found->second, liveness, &explanation);
  if (!row) return std::nullopt;
  return std::pair{std::move(*row), std::move(explanation)};
}

// Empty when no tracked log names a version.
std::string CopilotFolder::newestCopilotVersion() const {
  std::string newest;
  for (const auto& [id, tracked] : sessions_) {
    const std::string& version = tracked.log.facts().copilotVersion;
    if (newest.empty() || isNewerVersion(version, newest)) newest = version;
  }
  return newest;
}

// Sums over the sessions tracked now, so the total can fall when one is forgotten.
std::uint64_t CopilotFolder::logBytesRead() const {
  std::uint64_t total = 0;
  for (const auto& [id, tracked] : sessions_) total += tracked.log.bytesRead();
  return total;
}

}  // namespace brellan::companion
