#include "companion/core/session_follower.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <iostream>

#include "companion/copilot/folder_snapshot.h"
#include "companion/copilot/open_sessions.h"
#include "companion/copilot/session_liveness.h"
#include "store/shared_files.h"

namespace brellan::companion {
namespace {

constexpr std::uint32_t folderListMask =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_ONLYDIR;
constexpr std::uint32_t sessionMask = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                      IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t containerMask =
    IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool addToEpoll(int epoll, int fd) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

SessionFollower::SessionFollower(CopilotFolder& folder, SnapshotPublisher& publisher, FollowSettings settings)
    : folder_(folder), publisher_(publisher), settings_(std::move(settings)) {}

SessionFollower::~SessionFollower() {
  for (auto& [pid, handle] : processHandles_) ::close(handle);
  closeIfOpen(rewriteTimer_);
  closeIfOpen(signals_);
  closeIfOpen(epoll_);
}

bool SessionFollower::setUp() {
  // One pidfd per live process of a session: the soft limit of descriptors is raised to the hard
  // one, and the pidfds are capped well below it, so that the writes always find descriptors.
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    if (files.rlim_cur < files.rlim_max) {
      rlimit raised = files;
      raised.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
      if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
    }
    const rlim_t spare = files.rlim_cur > reservedDescriptors ? files.rlim_cur - reservedDescriptors : 0;
    maxProcessHandles_ = static_cast<std::size_t>(std::min<rlim_t>(spare / 2, maxProcessHandlesEver));
  }
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);  // not a stop: everything is read and written again
  if (::sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) return false;
  signals_ = ::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  rewriteTimer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (signals_ < 0 || epoll_ < 0 || !notify_.valid() || rewriteTimer_ < 0) return false;
  const double seconds = std::max(1.0, settings_.rewriteSeconds);
  itimerspec every{};
  every.it_interval.tv_sec = static_cast<time_t>(seconds);
  every.it_interval.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  every.it_value = every.it_interval;
  if (::timerfd_settime(rewriteTimer_, 0, &every, nullptr) != 0) return false;
  if (const auto container = publisher_.containerFolder()) {
    keeper_ = std::make_unique<SnapshotKeeper>(*container / snapshotFileName);
    if (keeper_->timer() < 0 || !addToEpoll(epoll_, keeper_->timer())) keeper_.reset();
  }
  // An input that cannot be followed (a regular file) is left to its owner.
  for (const LoopInput& input : settings_.inputs) addToEpoll(epoll_, input.descriptor);
  return addToEpoll(epoll_, signals_) && addToEpoll(epoll_, notify_.descriptor()) && addToEpoll(epoll_, rewriteTimer_);
}

const LoopInput* SessionFollower::inputOf(int fd) const {
  for (const LoopInput& input : settings_.inputs) {
    if (input.descriptor == fd) return &input;
  }
  return nullptr;
}

int SessionFollower::run() {
  if (!setUp()) return 1;
  watchFolders();
  rescan();
  followProcesses();
  publish(true);
  watchContainer();

  std::array<epoll_event, 64> ready{};
  for (;;) {
    // Processes past the cap of pidfds, and sessions past the limit of watches, are looked at every
    // few seconds instead of waking us.
    int timeout = unfollowedPids_ ? static_cast<int>(unfollowedPollSeconds * 1000) : -1;
    if (!polledSessions_.empty()) {
      const auto since = std::chrono::steady_clock::now() - lastSessionPoll_;
      const int left = static_cast<int>(std::max<std::int64_t>(
          0, static_cast<std::int64_t>(polledSessionSeconds * 1000) -
                 std::chrono::duration_cast<std::chrono::milliseconds>(since).count()));
      timeout = timeout < 0 ? left : std::min(timeout, left);
    }
    const int count = ::epoll_wait(epoll_, ready.data(), static_cast<int>(ready.size()), timeout);
    if (count < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    Pending pending;
    if (count == 0) pending.liveness = true;
    if (!polledSessions_.empty() &&
        std::chrono::steady_clock::now() - lastSessionPoll_ >= std::chrono::duration<double>(polledSessionSeconds)) {
      pollSessions(pending);
    }
    bool rewriteDue = false;
    for (int i = 0; i < count; ++i) {
      const int fd = ready[static_cast<std::size_t>(i)].data.fd;
      if (fd == signals_) {
        if (!readSignals(pending)) return 0;
        continue;
      }
      if (const LoopInput* input = inputOf(fd)) {
        const InputResult result = input->ready();
        if (result == InputResult::stop) return 0;
        if (result == InputResult::rowsChanged) pending.rows = true;
      } else if (fd == notify_.descriptor()) {
        readNotifications(pending);
      } else if (keeper_ && fd == keeper_->timer()) {
        if (keeper_->takeDue()) pending.snapshotLost = true;
      } else if (fd == rewriteTimer_) {
        std::uint64_t expirations = 0;
        [[maybe_unused]] const auto ignored = ::read(rewriteTimer_, &expirations, sizeof expirations);
        rewriteDue = true;
      } else {
        processEnded(fd);
        pending.liveness = true;
      }
    }
    if (rewriteDue) {
      // A slow check of everything, in case an event was missed (a folder made while unwatched).
      pending.rewatch = pending.rescan = pending.everything = true;
    }
    if (pending.any()) apply(pending);
    if (rewriteDue) publish(true);
  }
}

std::string SessionFollower::pollStamp(const std::string& id) const {
  const std::filesystem::path folder = folder_.sessionState() / id;
  std::string stamp;
  for (const std::filesystem::path& file : {folder, folder / "events.jsonl"}) {
    struct stat info {};
    if (::lstat(file.c_str(), &info) == 0) {
      stamp += std::to_string(info.st_ino) + ':' + std::to_string(info.st_size) + ':' +
               std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec) + ';';
    }
  }
  return stamp;
}

void SessionFollower::pollSessions(Pending& pending) {
  lastSessionPoll_ = std::chrono::steady_clock::now();
  for (auto& [id, stamp] : polledSessions_) {
    std::string now = pollStamp(id);
    if (now != stamp) {
      pending.parts[id] |= allParts;
      stamp = std::move(now);
    }
  }
}

bool SessionFollower::readSignals(Pending& pending) {
  signalfd_siginfo signal{};
  while (::read(signals_, &signal, sizeof signal) == static_cast<ssize_t>(sizeof signal)) {
    if (signal.ssi_signo != SIGHUP || settings_.hangupStops) return false;
    if (settings_.reread) settings_.reread();
    // As after a missed event: every folder and file again, and the snapshot written whatever it holds.
    pending.rewatch = pending.rescan = pending.everything = pending.containerGone = true;
  }
  return true;
}

bool SessionFollower::addWatch(const std::filesystem::path& folder, std::uint32_t mask, Watch watch) {
  const int descriptor = notify_.add(folder, mask | IN_DONT_FOLLOW);
  if (descriptor < 0) {
    if (errno == ENOSPC && watch.kind == WatchKind::session) {
      // Past the limit of watches: looked at by a stat of its folder and log every few seconds.
      if (!polledSessions_.count(watch.id)) polledSessions_[watch.id] = pollStamp(watch.id);
      if (!watchLimitSaid_) {
        std::cerr << "brellan-companion: the limit of inotify watches is reached; sessions past it are looked at every "
                  << polledSessionSeconds << " s. Raise it with: sysctl fs.inotify.max_user_watches=524288\n";
        watchLimitSaid_ = true;
      }
    }
    return false;
  }
  if (watch.kind == WatchKind::session) polledSessions_.erase(watch.id);
  if (watch.kind == WatchKind::session) sessionWatches_[watch.id] = descriptor;
  watches_[descriptor] = std::move(watch);
  return true;
}

void SessionFollower::removeWatches(WatchKind kind) {
  for (auto item = watches_.begin(); item != watches_.end();) {
    if (item->second.kind == kind) {
      notify_.remove(item->first);
      item = watches_.erase(item);
    } else {
      ++item;
    }
  }
}

void SessionFollower::watchFolders() {
  // A watch already in place is kept (adding it again gives the same descriptor): removing and
  // adding it would miss what happens in between.
  std::error_code error;
  if (std::filesystem::is_directory(folder_.home(), error)) {
    removeWatches(WatchKind::homeParent);
    // Written in place or replaced, the list of sessions open in a CLI is read again.
    addWatch(folder_.home(), folderListMask | IN_CLOSE_WRITE, Watch{WatchKind::home, {}});
    addWatch(folder_.sessionState(), folderListMask, Watch{WatchKind::sessionState, {}});
  } else {
    // Without the Copilot folder, its parent tells when it appears.
    removeWatches(WatchKind::home);
    removeWatches(WatchKind::sessionState);
    addWatch(folder_.home().parent_path(), folderListMask, Watch{WatchKind::homeParent, {}});
  }
}

void SessionFollower::watchContainer() {
  const auto container = publisher_.containerFolder();
  if (!container) return;
  if (addWatch(*container, containerMask, Watch{WatchKind::container, {}}) || errno != ENOSPC ||
      sessionWatches_.empty()) {
    return;
  }
  // Presses come first: past the limit of watches, a session gives its watch up and is looked at
  // by the periodic stat instead.
  const auto given = std::prev(sessionWatches_.end());
  polledSessions_[given->first] = std::string();  // read again at the first look: events may be lost meanwhile
  notify_.remove(given->second);
  watches_.erase(given->second);
  sessionWatches_.erase(given);
  addWatch(*container, containerMask, Watch{WatchKind::container, {}});
}

void SessionFollower::rescan() {
  folder_.rescan([this](const std::string& id) { watchSession(id); });
  reconcileSessionWatches();
}

void SessionFollower::watchSession(const std::string& id) {
  if (!sessionWatches_.count(id)) addWatch(folder_.sessionState() / id, sessionMask, Watch{WatchKind::session, id});
}

void SessionFollower::reconcileSessionWatches() {
  const std::vector<std::string> ids = folder_.folderIDs();
  const std::set<std::string> wanted(ids.begin(), ids.end());
  std::erase_if(polledSessions_, [&](const auto& item) { return !wanted.count(item.first); });
  for (auto item = sessionWatches_.begin(); item != sessionWatches_.end();) {
    if (!wanted.count(item->first)) {
      notify_.remove(item->second);
      watches_.erase(item->second);
      item = sessionWatches_.erase(item);
    } else {
      ++item;
    }
  }
  for (const std::string& id : ids) watchSession(id);
}

void SessionFollower::readNotifications(Pending& pending) {
  const foundation::WatchReading reading = notify_.read([&](const foundation::WatchEvent& event) {
    const auto found = watches_.find(event.watch);
    if (found == watches_.end()) return;
    const Watch watch = found->second;
    const std::string_view name = event.name;
    if (event.mask & IN_IGNORED) {
      watches_.erase(found);
      if (watch.kind == WatchKind::session) sessionWatches_.erase(watch.id);
    }
    switch (watch.kind) {
      case WatchKind::container:
        if (name == actionsFileName) pending.presses = true;
        if (name == snapshotFileName && keeper_) keeper_->noteChange();
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) pending.containerGone = true;
        break;
      case WatchKind::home:
      case WatchKind::homeParent:
        // Other files of the Copilot folder are written too, and tell nothing.
        if ((event.mask & ~(IN_CLOSE_WRITE | IN_ISDIR)) == 0 && name != openSessionsFileName) break;
        pending.rewatch = pending.rescan = true;
        break;
      case WatchKind::sessionState:
        pending.rescan = true;
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) pending.rewatch = true;
        break;
      case WatchKind::session:
        noteSessionEvent(watch.id, event.mask, name, pending);
        break;
    }
  });
  if (reading.overflowed) pending.rewatch = pending.rescan = pending.everything = true;
}

void SessionFollower::noteSessionEvent(const std::string& id, std::uint32_t mask, std::string_view name,
                                       Pending& pending) {
  if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
    pending.rescan = true;
    return;
  }
  // A folder whose own permissions changed may have become readable, or unreadable.
  if (name.empty()) {
    if (mask & IN_ATTRIB) pending.parts[id] |= allParts;
    return;
  }
  if (const unsigned part = sessionPartOf(name)) pending.parts[id] |= part;
}

void SessionFollower::apply(const Pending& pending) {
  if (pending.rewatch) watchFolders();
  if (pending.rescan) rescan();
  if (pending.everything) {
    for (const std::string& id : folder_.folderIDs()) folder_.refresh(id, allParts);
  } else {
    for (const auto& [id, parts] : pending.parts) {
      if (sessionWatches_.count(id) || polledSessions_.count(id)) folder_.refresh(id, parts);
    }
  }
  if (pending.rescan || pending.everything || !pending.parts.empty() || (pending.liveness && unfollowedPids_)) {
    followProcesses();
  }
  // A container removed is made again by the next write, and watched again after it.
  if ((pending.presses && publisher_.hasPendingPresses()) || pending.snapshotLost) {
    publish(true);
  } else {
    publish(pending.containerGone);
  }
  if (pending.containerGone) watchContainer();
}

void SessionFollower::followProcesses() {
  std::set<pid_t> wanted;
  for (const std::string& id : folder_.folderIDs()) {
    for (const pid_t pid : folder_.lockPids(id)) wanted.insert(pid);
  }
  for (auto item = processHandles_.begin(); item != processHandles_.end();) {
    if (!wanted.count(item->first)) {
      ::close(item->second);
      item = processHandles_.erase(item);
    } else {
      ++item;
    }
  }
  unfollowedPids_ = false;
  for (const pid_t pid : wanted) {
    if (processHandles_.count(pid) || !isProcessAlive(pid)) continue;
    if (processHandles_.size() >= maxProcessHandles_) {
      unfollowedPids_ = true;
      continue;
    }
    const int handle = openProcessHandle(pid);
    if (handle < 0) {
      if (errno == EMFILE || errno == ENFILE) {
        unfollowedPids_ = true;
        if (!descriptorsSaid_) {
          std::cerr << "brellan-companion: out of file descriptors; the sessions' processes past "
                    << processHandles_.size() << " are looked at every " << unfollowedPollSeconds << " s\n";
          descriptorsSaid_ = true;
        }
      }
      continue;
    }
    if (!addToEpoll(epoll_, handle)) {
      ::close(handle);
      continue;
    }
    processHandles_[pid] = handle;
  }
}

void SessionFollower::processEnded(int handle) {
  // The pid stays in its lock file's name, but it now counts as dead and is not followed again.
  for (auto item = processHandles_.begin(); item != processHandles_.end(); ++item) {
    if (item->second == handle) {
      processHandles_.erase(item);
      break;
    }
  }
  ::close(handle);
}

WidgetSnapshot SessionFollower::snapshotWith(const std::set<std::string>& pinned, const ListingRules& rules) {
  WidgetSnapshot snapshot = snapshotOf(folder_, pinned, rules);
  if (settings_.addAgentRows) settings_.addAgentRows(snapshot, pinned, rules);
  if (settings_.addRows) settings_.addRows(snapshot);
  return snapshot;
}

void SessionFollower::publish(bool always) {
  // The snapshot with the pins the write would use decides whether anything changed.
  const ListingRules rules{settings_.clock->now(), settings_.recentSeconds};
  const std::set<std::string> pending = settings_.pins ? settings_.pins() : publisher_.pendingPins();
  const std::uint64_t generation = settings_.rowsGeneration ? settings_.rowsGeneration() : 0;
  WidgetSnapshot candidate = snapshotWith(pending, rules);
  if (!always && published_ && candidate.sessions == lastSessions_ && candidate.needsAccess == lastNeedsAccess_) return;
  if (settings_.deliver) {
    settings_.deliver(candidate);
    published_ = true;
    lastSessions_ = std::move(candidate.sessions);
    lastNeedsAccess_ = candidate.needsAccess;
    return;
  }
  WidgetSnapshot written;
  const bool done = publisher_.publish([&](const std::set<std::string>& pinned) {
    const bool rowsSame = !settings_.rowsGeneration || settings_.rowsGeneration() == generation;
    written = pinned == pending && rowsSame ? candidate : snapshotWith(pinned, rules);
    return written;
  }).done();
  if (done) {
    published_ = true;
    if (keeper_) keeper_->written(publisher_.lastWritten());
    lastSessions_ = std::move(written.sessions);
    lastNeedsAccess_ = written.needsAccess;
    if (settings_.written) settings_.written(lastSessions_);
  }
  // Each trouble is said once, when it starts; the pins stay in memory meanwhile.
  if (const auto& moved = publisher_.pinNotice()) std::cerr << describe(*moved) << '\n';
  if (publisher_.pinTrouble() != lastPinTrouble_) {
    if (publisher_.pinTrouble()) std::cerr << describe(publisher_.pinTrouble()) << '\n';
    lastPinTrouble_ = publisher_.pinTrouble();
  }
  if (!done && !snapshotProblemSaid_) {
    std::cerr << "brellan-companion: the snapshot could not be written to the shared container\n";
  }
  snapshotProblemSaid_ = !done;
}

}  // namespace brellan::companion
