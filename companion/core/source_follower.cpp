#include "companion/core/source_follower.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace brellan::companion {
namespace {

constexpr std::uint32_t folderMask = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                     IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                     IN_DONT_FOLLOW;
// While an agent's folder is not there, how often it is looked for besides its parent's events.
constexpr double absentFolderCheckSeconds = 300;

bool addToEpoll(int epoll, int fd) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

bool isFolder(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

}  // namespace

SourceFollower::SourceFollower(AgentSources& sources, std::shared_ptr<const foundation::Clock> clock, std::ostream& log)
    : sources_(sources), clock_(std::move(clock)), log_(log) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  if (epoll_ < 0 || !notify_.valid() || timer_ < 0 || !addToEpoll(epoll_, notify_.descriptor()) || !addToEpoll(epoll_, timer_)) {
    if (epoll_ >= 0) ::close(epoll_);
    epoll_ = -1;
  }
}

SourceFollower::~SourceFollower() {
  for (const auto& [pid, handle] : processes_) ::close(handle);
  for (const int fd : {timer_, epoll_}) {
    if (fd >= 0) ::close(fd);
  }
}

void SourceFollower::start() { settle(false); }

void SourceFollower::readEverything() { settle(true); }

void SourceFollower::settle(bool everything) {
  sources_.update(everything, log_);
  // A folder made between its listing and its watch is listed again once it is watched.
  if (watchFolders()) {
    sources_.update(false, log_);
    watchFolders();
  }
  followProcesses();
  armTimer();
}

bool SourceFollower::watchFolders() {
  if (epoll_ < 0) return false;
  const bool first = watchesAll_.empty();
  bool added = false;
  std::map<int, std::vector<std::pair<std::size_t, std::filesystem::path>>> wanted;
  const auto& all = sources_.all();
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::filesystem::path folder : all[i]->watchedFolders()) {
      if (folder.empty()) continue;
      // Not there yet: its nearest existing parent tells when it (or a folder on the way) appears.
      while (!folder.empty() && !isFolder(folder) && folder.has_parent_path() && folder.parent_path() != folder) {
        folder = folder.parent_path();
      }
      if (folder.empty() || !isFolder(folder)) continue;
      const int descriptor = notify_.add(folder, folderMask);
      if (descriptor < 0) continue;
      auto& targets = wanted[descriptor];
      const std::pair<std::size_t, std::filesystem::path> target{i, folder};
      if (std::find(targets.begin(), targets.end(), target) == targets.end()) targets.push_back(target);
      const auto known = watchesAll_.find(descriptor);
      if (!first && (known == watchesAll_.end() || std::find(known->second.begin(), known->second.end(), target) == known->second.end())) {
        all[i]->noteChange(folder, {});
        added = true;
      }
    }
  }
  for (const auto& [descriptor, targets] : watchesAll_) {
    if (!wanted.count(descriptor)) notify_.remove(descriptor);
  }
  watchesAll_ = std::move(wanted);
  return added;
}

void SourceFollower::followProcesses() {
  std::set<pid_t> wanted;
  for (const auto& source : sources_.all()) {
    for (const pid_t pid : source->processes()) wanted.insert(pid);
  }
  for (auto item = processes_.begin(); item != processes_.end();) {
    if (!wanted.count(item->first)) {
      ::close(item->second);
      item = processes_.erase(item);
    } else {
      ++item;
    }
  }
  for (const pid_t pid : wanted) {
    if (processes_.count(pid) || !isProcessAlive(pid)) continue;
    const int handle = openProcessHandle(pid);
    if (handle < 0) continue;
    if (!addToEpoll(epoll_, handle)) {
      ::close(handle);
      continue;
    }
    processes_[pid] = handle;
  }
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
  itimerspec when{};
  if (next) {
    // Relative to the clock's now, half a second late so that the row has changed by then; never
    // sooner than a second (a clock fixed by --now does not move).
    const double delay = std::max(1.0, *next - now + 0.5);
    when.it_value.tv_sec = static_cast<time_t>(std::floor(delay));
    when.it_value.tv_nsec = static_cast<long>((delay - std::floor(delay)) * 1e9);
  }
  ::timerfd_settime(timer_, 0, &when, nullptr);
}

bool SourceFollower::ready() {
  if (epoll_ < 0) return false;
  std::array<epoll_event, 32> events{};
  const int count = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 0);
  bool changed = false;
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
        if (event.mask & IN_IGNORED) watchesAll_.erase(found);
      });
      changed = changed || reading.any();
      everything = everything || reading.overflowed;
    } else if (fd == timer_) {
      std::uint64_t expirations = 0;
      [[maybe_unused]] const auto ignored = ::read(timer_, &expirations, sizeof expirations);
      changed = true;
    } else {
      // A process a row depends on ended: it now counts as dead and is not followed again.
      for (auto item = processes_.begin(); item != processes_.end(); ++item) {
        if (item->second == fd) {
          processes_.erase(item);
          break;
        }
      }
      ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
      ::close(fd);
      sources_.processEnded();
      changed = true;
    }
  }
  if (changed) settle(everything);
  return changed;
}

}  // namespace brellan::companion
