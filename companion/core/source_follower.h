#pragma once
// Follows the other agents' folders for `run`, as one descriptor of the run loop: an epoll set of
// its own holding an inotify instance (the sources' folders, or the nearest existing parent of a
// folder not there yet), a pidfd per process a row depends on, and a timer for rows that change
// with time alone.

#include <sys/types.h>

#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "companion/core/session_sources.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/inotify_reader.h"

namespace brellan::companion {

class SourceFollower {
 public:
  SourceFollower(AgentSources& sources, std::shared_ptr<const foundation::Clock> clock, std::ostream& log);
  ~SourceFollower();
  SourceFollower(const SourceFollower&) = delete;
  SourceFollower& operator=(const SourceFollower&) = delete;

  // The descriptor the run loop waits on; -1 when it could not be set up.
  int descriptor() const { return epoll_; }
  // Reads the first time and sets up the watches.
  void start();
  // Reads what is ready; true when rows may have changed.
  bool ready();
  // Events may have been missed (SIGHUP, the slow check): every folder and file again.
  void readEverything();

 private:
  void settle(bool everything);
  // Watches the sources' folders; true when a folder is watched that was not before (it is then
  // listed again: what was made in it before the watch would be missed).
  bool watchFolders();
  void followProcesses();
  void armTimer();

  AgentSources& sources_;
  std::shared_ptr<const foundation::Clock> clock_;
  std::ostream& log_;
  int epoll_ = -1;
  foundation::InotifyReader notify_;
  int timer_ = -1;
  // By watch descriptor: the sources and folders it stands for (sources may share a parent).
  std::map<int, std::vector<std::pair<std::size_t, std::filesystem::path>>> watchesAll_;
  std::map<pid_t, int> processes_;                                       // pidfd by pid
};

}  // namespace brellan::companion
