#include "companion/remote/remote_machines.h"

#include "companion/core/agent_names.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

#include "companion/remote/remote_command.h"
#include "companion/remote/remote_status.h"
#include "companion/remote/remote_stream.h"
#include "platform/foundation/epoll_watch.h"
#include "companion/core/snapshot_assembly.h"

namespace brellan::companion {
namespace {

double monotonicSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

RemoteMachines::RemoteMachines(std::vector<RemoteSettings> remotes, std::shared_ptr<const foundation::Clock> clock,
                               double recentSeconds, std::optional<std::filesystem::path> statusFile, std::ostream& log)
    : clock_(std::move(clock)), recentSeconds_(recentSeconds), statusFile_(std::move(statusFile)), log_(log) {
  // A remote that ends while a press is written to it must not end the companion.
  ::signal(SIGPIPE, SIG_IGN);
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  gather_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  foundation::addToEpoll(epoll_, gather_);
  for (RemoteSettings& remote : remotes) {
    links_.push_back(std::make_unique<RemoteLink>(std::move(remote), epoll_, clock_, log_));
  }
}

RemoteMachines::~RemoteMachines() {
  links_.clear();
  closeDescriptor(gather_);
  closeDescriptor(epoll_);
}

void RemoteMachines::start() {
  for (auto& link : links_) link->start();
  statusPending_ = true;
  flush(monotonicSeconds());
}

void RemoteMachines::reconfigure(std::vector<RemoteSettings> remotes) {
  std::vector<std::unique_ptr<RemoteLink>> kept;
  for (RemoteSettings& remote : remotes) {
    auto same = std::find_if(links_.begin(), links_.end(), [&](const auto& link) {
      return link && link->settings() == remote;
    });
    if (same != links_.end()) {
      kept.push_back(std::move(*same));
    } else {
      kept.push_back(std::make_unique<RemoteLink>(std::move(remote), epoll_, clock_, log_));
      kept.back()->start();
    }
  }
  links_ = std::move(kept);  // the links left out stop their commands as they go
  ++generation_;
  statusPending_ = true;
  flush(monotonicSeconds());
}

RemoteLink* RemoteMachines::linkNamed(const std::string& name) const {
  for (const auto& link : links_) {
    if (link->name() == name) return link.get();
  }
  return nullptr;
}

void RemoteMachines::armGather(double at) {
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(at);
  when.it_value.tv_nsec = static_cast<long>((at - std::floor(at)) * 1e9);
  ::timerfd_settime(gather_, TFD_TIMER_ABSTIME, &when, nullptr);
}

InputResult RemoteMachines::ready() {
  std::array<epoll_event, 32> events{};
  const int count = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 0);
  bool gatherDue = false;
  for (int i = 0; i < count; ++i) {
    const int fd = events[static_cast<std::size_t>(i)].data.fd;
    if (fd == gather_) {
      std::uint64_t expirations = 0;
      [[maybe_unused]] const auto ignored = ::read(gather_, &expirations, sizeof expirations);
      gatherDue = true;
      continue;
    }
    for (auto& link : links_) {
      if (!link->owns(fd)) continue;
      const LinkChange change = link->handle(fd, events[static_cast<std::size_t>(i)].events);
      if (change.rows) ++generation_;
      rowsPending_ = rowsPending_ || change.rows;
      statusPending_ = statusPending_ || change.status || change.rows;
      break;
    }
  }
  if (!rowsPending_ && !statusPending_) return InputResult::nothing;
  const double now = monotonicSeconds();
  // The first change goes out at once; those that follow within the window are gathered into one.
  if (gatherDue || now - lastFlush_ >= gatherSeconds) return flush(now);
  armGather(lastFlush_ + gatherSeconds);
  return InputResult::nothing;
}

InputResult RemoteMachines::flush(double now) {
  lastFlush_ = now;
  if (statusPending_ && statusFile_) writeRemoteStatus(*statusFile_, statuses());
  statusPending_ = false;
  const bool rows = rowsPending_;
  rowsPending_ = false;
  return rows ? InputResult::rowsChanged : InputResult::nothing;
}

void RemoteMachines::addRows(WidgetSnapshot& snapshot) const {
  std::size_t extra = 0;
  for (const auto& link : links_) extra += link->rows().size();
  if (extra == 0) return;
  std::vector<WidgetSnapshot::Session> all = std::move(snapshot.sessions);
  all.reserve(all.size() + extra);
  for (const auto& link : links_) all.insert(all.end(), link->rows().begin(), link->rows().end());
  // Each row keeps its own pin: the local ones from the pin state, a remote's from that machine.
  std::set<std::string> pinned;
  for (const auto& session : all) {
    if (session.pinned.value_or(false)) pinned.insert(pinKeyOf(session));
  }
  snapshot.sessions = listSessions(std::move(all), pinned, ListingRules{snapshot.savedAt, recentSeconds_});
}

bool RemoteMachines::isRemoteSession(const std::string& id) const {
  const auto split = splitRemoteID(id);
  return split && linkNamed(split->name) != nullptr;
}

void RemoteMachines::forward(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    const auto split = splitRemoteID(id);
    if (!split) continue;
    if (RemoteLink* link = linkNamed(split->name); link != nullptr && link->press(split->id)) ++generation_;
  }
}

std::vector<RemoteStatus> RemoteMachines::statuses() const {
  std::vector<RemoteStatus> all;
  for (const auto& link : links_) all.push_back(link->status());
  return all;
}

std::unique_ptr<RemoteMachines> followRemotes(const std::string& settingsFile, FollowSettings& settings,
                                              SnapshotPublisher& publisher, std::ostream& log) {
  if (settingsFile.empty()) return nullptr;
  RemoteConfiguration configuration = readRemoteSettings(settingsFile);
  for (const auto& problem : configuration.problems) log << "brellan-companion: " << describe(problem) << '\n';
  // Made with no remote too, so that a section added later is followed after a SIGHUP; idle, it
  // costs two descriptors and never wakes.
  auto remotes = std::make_unique<RemoteMachines>(std::move(configuration.remotes), settings.clock,
                                                  settings.recentSeconds, remoteStatusFile(), log);
  RemoteMachines* machines = remotes.get();
  settings.inputs.push_back(LoopInput{machines->descriptor(), [machines] { return machines->ready(); }});
  settings.addRows = [machines](WidgetSnapshot& snapshot) { machines->addRows(snapshot); };
  settings.rowsGeneration = [machines] { return machines->generation(); };
  settings.reread = [machines, settingsFile, &log] {
    RemoteConfiguration again = readRemoteSettings(settingsFile);
    for (const auto& problem : again.problems) log << "brellan-companion: " << describe(problem) << '\n';
    machines->reconfigure(std::move(again.remotes));
  };
  publisher.routePressesBy([machines](const std::string& id) { return machines->isRemoteSession(id); },
                           [machines](const std::vector<std::string>& ids) { machines->forward(ids); });
  machines->start();
  return remotes;
}

}  // namespace brellan::companion
