#include "companion/core/source_follower.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <set>
#include <vector>

#include "companion/core/process_liveness.h"
#include "platform/foundation/epoll_watch.h"

namespace brellan::companion {
namespace {

constexpr std::uint32_t folderMask = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                     IN_DONT_FOLLOW;
// While an agent's folder is not there, how often it is looked for besides its parent's events.
constexpr double absentFolderCheckSeconds = 300;
// Descriptors kept for reading and writing files, and the most pidfds ever held.
constexpr rlim_t reservedDescriptors = 64;
constexpr std::size_t maxProcessesEver = 4096;

bool isFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

struct CloseFolder {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

// What a look at a folder that has no watch finds: the folder and each of its entries, by inode,
// size and change time, so that a line appended to a file in it shows.
std::string stampOf(const std::filesystem::path& folder) {
  std::string stamp;
  const auto add = [&stamp](const char* name, const struct stat& info) {
    stamp += name;
    stamp += ':' + std::to_string(info.st_ino) + ':' + std::to_string(info.st_size) + ':' +
             std::to_string(info.st_mtim.tv_sec) + '.' + std::to_string(info.st_mtim.tv_nsec) + ':' +
             std::to_string(info.st_mode) + ';';
  };
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return stamp;
  add(".", info);
  const std::unique_ptr<DIR, CloseFolder> listing(::opendir(folder.c_str()));
  if (!listing) return stamp;
  while (const dirent* entry = ::readdir(listing.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (::fstatat(::dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) add(entry->d_name, info);
  }
  return stamp;
}

double secondsSince(std::chrono::steady_clock::time_point then) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
}

}  // namespace

SourceFollower::SourceFollower(AgentSources& sources, std::shared_ptr<const foundation::Clock> clock, std::ostream& log)
    : sources_(sources), clock_(std::move(clock)), log_(log) {
  epoll_.reset(::epoll_create1(EPOLL_CLOEXEC));
  timer_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
  if (!epoll_ || !notify_.valid() || !timer_ || !foundation::addToEpoll(epoll_.get(), notify_.descriptor()) ||
      !foundation::addToEpoll(epoll_.get(), timer_.get())) {
    epoll_.reset();
  }
  // The pidfds are capped well below the limit of descriptors, so that the writes always find some.
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    const rlim_t spare = files.rlim_cur > reservedDescriptors ? files.rlim_cur - reservedDescriptors : 0;
    maxProcesses_ = static_cast<std::size_t>(std::min<rlim_t>(spare / 2, maxProcessesEver));
  }
}

SourceFollower::~SourceFollower() {
  for (const auto& [pid, handle] : processes_) ::close(handle);
}

void SourceFollower::start() {
  const auto& all = sources_.all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    all[i]->watchBeforeReading([this, i](const std::filesystem::path& folder) {
      if (epoll_) watch(Target{i, folder});
    });
  }
  settle(false);
}

void SourceFollower::readEverything() {
  reaskFolders_ = true;  // every folder again, those without a watch tried again
  settle(true);
}

bool SourceFollower::settle(bool everything) {
  bool changed = sources_.update(everything, log_);
  // A folder made between its listing and its watch is listed again once it is watched.
  if (watchFolders()) {
    changed = sources_.update(false, log_) || changed;
    watchFolders();
  }
  changed = followProcesses() || changed;
  armTimer();
  return changed;
}

bool SourceFollower::watch(const Target& target) {
  if (watched_.count(target)) return true;
  const int descriptor = notify_.add(target.second, folderMask);
  if (descriptor < 0) {
    if (errno == ENOSPC) {
      // Past the limit of watches: looked at every few seconds instead.
      if (!polled_.count(target)) polled_[target] = stampOf(target.second);
      if (!watchLimitSaid_) {
        log_ << "brellan-companion: the limit of inotify watches is reached; folders past it are looked at every "
             << polledFolderSeconds << " s. Raise it with: sysctl fs.inotify.max_user_watches=524288\n";
        watchLimitSaid_ = true;
      }
    }
    return false;
  }
  polled_.erase(target);
  auto& targets = watchesAll_[descriptor];
  if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
  watched_[target] = descriptor;
  return true;
}

void SourceFollower::forgetWatch(int descriptor) {
  watchesAll_.erase(descriptor);
  std::erase_if(watched_, [descriptor](const auto& item) { return item.second == descriptor; });
  reaskFolders_ = true;  // the folder may be there again, and a freed watch lets a looked-at folder have one
}

bool SourceFollower::watchFolders() {
  if (!epoll_) return false;
  bool added = false;
  const auto& all = sources_.all();
  asked_.resize(all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    // A source with many folders is asked again only when it listed them again.
    const auto version = all[i]->foldersVersion();
    if (version && asked_[i] == version && !reaskFolders_) continue;
    asked_[i] = version;
    std::set<Target> wanted;
    for (std::filesystem::path folder : all[i]->watchedFolders()) {
      if (folder.empty()) continue;
      if (watched_.count(Target{i, folder})) {
        wanted.insert(Target{i, folder});
        continue;
      }
      // Not there yet: its nearest existing parent tells when it (or a folder on the way) appears.
      while (!folder.empty() && !isFolder(folder) && folder.has_parent_path() && folder.parent_path() != folder) {
        folder = folder.parent_path();
      }
      if (folder.empty() || !isFolder(folder)) continue;
      const Target target{i, folder};
      if (!wanted.insert(target).second || watched_.count(target)) continue;
      if (polled_.count(target) && !reaskFolders_) continue;
      const bool polledBefore = polled_.count(target) > 0;
      if (!watch(target) && polledBefore) continue;
      if (started_ && !polledBefore) {
        // Newly followed: what was made in it before the watch (or the look) would be missed.
        all[i]->noteChange(folder, {});
        added = true;
      }
    }
    // This source's folders no longer wanted.
    const auto ofSource = [i](const Target& target) { return target.first == i; };
    for (auto item = watched_.begin(); item != watched_.end();) {
      if (!ofSource(item->first) || wanted.count(item->first)) {
        ++item;
        continue;
      }
      auto& targets = watchesAll_[item->second];
      std::erase(targets, item->first);
      if (targets.empty()) {
        notify_.remove(item->second);
        watchesAll_.erase(item->second);
      }
      item = watched_.erase(item);
    }
    std::erase_if(polled_, [&](const auto& item) { return ofSource(item.first) && !wanted.count(item.first); });
  }
  reaskFolders_ = false;
  started_ = true;
  return added;
}

bool SourceFollower::giveUpAWatch() {
  // The newest watch: a session's folder as a rule, rather than an agent's own.
  if (watchesAll_.empty()) return false;
  const auto given = std::prev(watchesAll_.end());
  notify_.remove(given->first);
  for (const Target& target : given->second) {
    polled_[target] = std::string();  // read again at the first look: events may be lost meanwhile
    watched_.erase(target);
  }
  watchesAll_.erase(given);
  armTimer();
  return true;
}

bool SourceFollower::pollFolders() {
  lastPoll_ = std::chrono::steady_clock::now();
  bool noted = false;
  for (auto& [target, stamp] : polled_) {
    std::string now = stampOf(target.second);
    if (now == stamp) continue;
    sources_.all()[target.first]->noteChange(target.second, {});
    stamp = std::move(now);
    noted = true;
  }
  return noted;
}

bool SourceFollower::followProcesses() {
  std::map<pid_t, std::vector<std::size_t>> wanted;  // the sources each process matters to
  const auto& all = sources_.all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (const pid_t pid : all[i]->processes()) wanted[pid].push_back(i);
  }
  for (auto item = processes_.begin(); item != processes_.end();) {
    if (!wanted.count(item->first)) {
      ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, item->second, nullptr);
      ::close(item->second);
      item = processes_.erase(item);
    } else {
      ++item;
    }
  }
  std::erase_if(endedUnfollowed_, [&](pid_t pid) { return !wanted.count(pid); });
  const bool wereUnfollowed = unfollowedProcesses_;
  unfollowedProcesses_ = false;
  bool ended = false;
  for (const auto& [pid, owners] : wanted) {
    if (processes_.count(pid)) continue;
    if (!isProcessAlive(pid)) {
      // Ended before it could be followed (or long ago, its pid left in a file): no pidfd will tell,
      // so the sources it matters to are told now, once.
      if (endedUnfollowed_.insert(pid).second) {
        for (const std::size_t owner : owners) sources_.processEnded(owner);
        ended = true;
      }
      continue;
    }
    if (processes_.size() >= maxProcesses_) {
      unfollowedProcesses_ = true;
      continue;
    }
    const int handle = openProcessHandle(pid);
    if (handle < 0) {
      if (errno == EMFILE || errno == ENFILE) {
        unfollowedProcesses_ = true;
        if (!descriptorsSaid_) {
          log_ << "brellan-companion: out of file descriptors; the sessions' processes past " << processes_.size()
               << " are looked at every " << unfollowedProcessSeconds << " s\n";
          descriptorsSaid_ = true;
        }
      }
      continue;
    }
    if (!foundation::addToEpoll(epoll_.get(), handle)) {
      ::close(handle);
      continue;
    }
    processes_[pid] = handle;
  }
  if (unfollowedProcesses_ && !wereUnfollowed) lastProcessLook_ = std::chrono::steady_clock::now();
  return ended;
}

void SourceFollower::armTimer() {
  const foundation::Date now = clock_->now();
  std::optional<foundation::Date> next;
  bool absent = false;
  for (const auto& source : sources_.all()) {
    if (const auto at = source->changesAt(now); at && (!next || *at < *next)) next = *at;
    absent = absent || !isFolder(source->root());
  }
  if (absent) {
    const foundation::Date check{now.secondsSinceReferenceDate + absentFolderCheckSeconds};
    if (!next || check < *next) next = check;
  }
  std::optional<double> delay;
  // Relative to the clock's now, half a second late so that the row has changed by then; never
  // sooner than a second (a clock fixed by --now does not move).
  if (next) delay = std::max(1.0, *next - now + 0.5);
  const auto sooner = [&delay](double seconds) { delay = delay ? std::min(*delay, seconds) : seconds; };
  if (!polled_.empty()) sooner(std::max(0.01, polledFolderSeconds - secondsSince(lastPoll_)));
  if (unfollowedProcesses_) sooner(std::max(0.01, unfollowedProcessSeconds - secondsSince(lastProcessLook_)));
  itimerspec when{};
  if (delay) {
    when.it_value.tv_sec = static_cast<time_t>(std::floor(*delay));
    when.it_value.tv_nsec = static_cast<long>((*delay - std::floor(*delay)) * 1e9);
  }
  ::timerfd_settime(timer_.get(), 0, &when, nullptr);
}

bool SourceFollower::ready() {
  if (!epoll_) return false;
  std::array<epoll_event, 32> events{};
  const int count = ::epoll_wait(epoll_.get(), events.data(), static_cast<int>(events.size()), 0);
  bool changed = false;
  bool noted = false;
  bool everything = false;
  for (int i = 0; i < count; ++i) {
    const int fd = events[static_cast<std::size_t>(i)].data.fd;
    if (fd == notify_.descriptor()) {
      const foundation::WatchReading reading = notify_.read([&](const foundation::WatchEvent& event) {
        const auto found = watchesAll_.find(event.watch);
        if (found == watchesAll_.end()) return;
        const bool gone = event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED);
        for (const auto& [source, folder] : found->second) {
          sources_.all()[source]->noteChange(folder, gone ? std::string_view() : event.name);
        }
        if (event.mask & IN_IGNORED) forgetWatch(event.watch);
      });
      noted = noted || reading.any();
      everything = everything || reading.overflowed;
    } else if (fd == timer_.get()) {
      std::uint64_t expirations = 0;
      [[maybe_unused]] const auto ignored = ::read(timer_.get(), &expirations, sizeof expirations);
      noted = true;
      // The time of a change a source announced has come, or an absent folder is looked for.
      changed = true;
      reaskFolders_ = true;
      if (!polled_.empty() && secondsSince(lastPoll_) >= polledFolderSeconds - 0.01) pollFolders();
      if (unfollowedProcesses_ && secondsSince(lastProcessLook_) >= unfollowedProcessSeconds - 0.01) {
        // Whether the processes past the cap still run is judged again.
        lastProcessLook_ = std::chrono::steady_clock::now();
        sources_.processEnded();
      }
    } else {
      // A process a row depends on ended: it now counts as dead and is not followed again.
      for (auto item = processes_.begin(); item != processes_.end(); ++item) {
        if (item->second == fd) {
          processes_.erase(item);
          break;
        }
      }
      ::epoll_ctl(epoll_.get(), EPOLL_CTL_DEL, fd, nullptr);
      ::close(fd);
      sources_.processEnded();
      noted = changed = true;
    }
  }
  if (noted) changed = settle(everything) || changed;
  return changed;
}

}  // namespace brellan::companion
