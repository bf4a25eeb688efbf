/*
 * Separates noticing a change from reading it: noteChange() only marks what is stale, as a wanted
 * listing or as part bits by session id, and update() turns those marks into reads of the folder
 * and clears them. Rows, pids and liveness come from what the folder holds, so a notice shows in
 * them only after the next update().
 */
#include "companion/copilot/copilot_source.h"

#include "companion/copilot/folder_snapshot.h"
#include "companion/copilot/open_sessions.h"
#include "companion/core/agent_names.h"

namespace brellan::companion {

// sessionState_ is taken from folder_, so folder_ must stay declared before it.
CopilotSource::CopilotSource(std::filesystem::path home, LogReadLimits limits)
    : folder_(std::move(home), limits), sessionState_(folder_.sessionState()) {}

std::string_view CopilotSource::agent() const { return copilotAgent; }

std::vector<std::filesystem::path> CopilotSource::watchedFolders() const {
  if (folder_.home().empty()) return {};
  std::vector<std::filesystem::path> folders{folder_.home(), sessionState_};
  for (const std::string& id : folder_.folderIDs()) folders.push_back(sessionState_ / id);
  return folders;
}

// Paths are compared as spelled, so `folder` must come as watchedFolders() gave it. Notices for
// one id merge: logPart (1) and then locksPart (8) leave 9, read in one refresh.
void CopilotSource::noteChange(const std::filesystem::path& folder, std::string_view name) {
  if (folder.parent_path() == sessionState_) {
    const std::string id = folder.filename();
    if (name.empty()) {
      // The folder itself: gone (the listing tells), its permissions changed, or, unwatched, any file in it.
      rescan_ = true;
      // A listing reads only new folders whole, so a known one needs its parts marked too.
      parts_[id] |= allParts;
    } else if (const unsigned part = sessionPartOf(name)) {
      parts_[id] |= part;
    }
  } else if (folder == sessionState_) {
    rescan_ = true;
  } else if (folder == folder_.home()) {
    // Of the folder's own entries only session-state/ and the list of open sessions tell anything;
    // the CLI writes others there all the time.
    if (name.empty() || name == "session-state" || name == openSessionsFileName) rescan_ = true;
  } else {
    rescan_ = true;  // a folder on the way to one not there yet
  }
}

bool CopilotSource::update(bool everything) {
  // True means something was read again, not that a row differs; rescan_ starts true, so the first
  // call lists.
  const bool changed = everything || rescan_ || !parts_.empty();
  if (everything || rescan_) {
    ++listings_;
    folder_.rescan([this](const std::string& id) {
      if (watch_) watch_(sessionState_ / id);
    });
  }
  if (everything) {
    for (const std::string& id : folder_.folderIDs()) folder_.refresh(id, allParts);
  } else {
    for (const auto& [id, parts] : parts_) {
      // The listing comes first so that vanished ids are skipped here: refresh() would take an
      // unknown id for a new folder.
      if (folder_.hasFolder(id)) folder_.refresh(id, parts);
    }
  }
  rescan_ = false;
  parts_.clear();
  if (changed) newestVersion_.reset();
  return changed;
}

// The reference holds only until an update() that returns true.
const std::string& CopilotSource::newestCopilotVersion() const {
  if (!newestVersion_) newestVersion_ = folder_.newestCopilotVersion();
  return *newestVersion_;
}

// A known folder without any lock pid counts as dead, not unknown.
Liveness CopilotSource::liveness(const std::string& id, ProcessLiveness& processes) const {
  if (!folder_.hasFolder(id)) return Liveness::unknown;
  for (const pid_t pid : folder_.lockPids(id)) {
    if (processes.isAlive(pid)) return Liveness::alive;
  }
  return Liveness::dead;
}

std::vector<WidgetSnapshot::Session> CopilotSource::rows(ProcessLiveness& processes, foundation::Date) const {
  std::vector<WidgetSnapshot::Session> rows = folder_.describe(processes);
  for (auto& row : rows) row = withAgent(std::move(row), copilotAgent);
  return rows;
}

std::vector<WidgetSnapshot::Session> CopilotSource::listedRows(ProcessLiveness& processes,
                                                               const std::set<std::string>& pinned,
                                                               const ListingRules& rules) {
  return listedRowsOf(folder_, processes, pinned, rules);
}

// A pid that holds two sessions open appears twice.
std::vector<pid_t> CopilotSource::processes() const {
  std::vector<pid_t> pids;
  for (const std::string& id : folder_.folderIDs()) {
    for (const pid_t pid : folder_.lockPids(id)) pids.push_back(pid);
  }
  return pids;
}

}  // namespace brellan::companion
