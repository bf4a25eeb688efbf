#pragma once
// Follows the agents' folders for `run`, as one descriptor of the run loop: an epoll set of its own
// holding an inotify instance (the sources' folders, or the nearest existing parent of a folder not
// there yet), a pidfd per process a row depends on, and one timer for rows that change with time
// alone and for what cannot be followed by events (folders past the limit of inotify watches,
// processes past the cap of pidfds), which is looked at every few seconds instead.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "companion/core/session_sources.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/file_descriptor.h"
#include "platform/foundation/inotify_reader.h"

namespace brellan::companion {

class SourceFollower {
 public:
  // The cap of pidfds comes from the limit of descriptors in force now.
  SourceFollower(AgentSources& sources, std::shared_ptr<const foundation::Clock> clock, std::ostream& log);
  ~SourceFollower();
  SourceFollower(const SourceFollower&) = delete;
  SourceFollower& operator=(const SourceFollower&) = delete;

  // The descriptor the run loop waits on; -1 when it could not be set up.
  int descriptor() const { return epoll_.get(); }
  // Reads the first time and sets up the watches.
  void start();
  // Reads what is ready; true when rows may have changed.
  bool ready();
  // Events may have been missed (SIGHUP, the slow check): every folder and file again.
  void readEverything();
  // Gives one folder's watch up for another watch of the program (the presses come first); the
  // folder is looked at every few seconds instead. False when there was none to give.
  bool giveUpAWatch();

  static constexpr double polledFolderSeconds = 2;
  static constexpr double unfollowedProcessSeconds = 5;

 private:
  using Target = std::pair<std::size_t, std::filesystem::path>;  // a source and one of its folders

  bool settle(bool everything);
  // Watches the sources' folders; true when a folder is watched that was not before (it is then
  // listed again: what was made in it before the watch would be missed).
  bool watchFolders();
  // Watches the folder for the source (or, past the limit of watches, looks at it every few seconds).
  bool watch(const Target& target);
  void forgetWatch(int descriptor);
  bool pollFolders();
  // Follows the processes the sources name; true when one had ended unseen (its sources were told).
  bool followProcesses();
  void armTimer();

  AgentSources& sources_;
  std::shared_ptr<const foundation::Clock> clock_;
  std::ostream& log_;
  foundation::FileDescriptor epoll_;
  foundation::InotifyReader notify_;
  foundation::FileDescriptor timer_;
  bool started_ = false;
  // By watch descriptor: the sources and folders it stands for (sources may share a folder).
  std::map<int, std::vector<Target>> watchesAll_;
  std::map<Target, int> watched_;  // the watch of each folder watched
  // Folders past the limit of watches, with what a look at them last found; tried again for a watch
  // when one is freed.
  std::map<Target, std::string> polled_;
  // Asked for every source's folders again (a watch gone, a timer's look, everything read again).
  bool reaskFolders_ = false;
  std::vector<std::optional<std::uint64_t>> asked_;  // each source's foldersVersion when last asked
  bool watchLimitSaid_ = false;
  std::chrono::steady_clock::time_point lastPoll_{};
  std::map<pid_t, int> processes_;  // pidfd by pid
  std::set<pid_t> endedUnfollowed_;  // named by a source, found ended before a pidfd followed it
  std::size_t maxProcesses_ = 256;
  bool unfollowedProcesses_ = false;
  bool descriptorsSaid_ = false;
  std::chrono::steady_clock::time_point lastProcessLook_{};
};

}  // namespace brellan::companion
