/*
 * Runs an epoll loop that turns signals, folder events, timers and other parties' inputs into
 * decisions about one snapshot. run() sets everything up, publishes once and then watches the
 * container; after that each batch of ready descriptors fills a Pending, apply() rereads what it
 * must, and publish() compares the new rows with the last ones before it writes or delivers them.
 * The last rows are replaced only after a delivery or a successful write, so changes that failed
 * to be written still count as changes at the next publish.
 */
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

#include "store/shared_files.h"
#include "platform/foundation/epoll_watch.h"

namespace brellan::companion {
namespace {

// Covers files renamed into place as well as files written directly, and the loss of the folder
// itself. IN_ONLYDIR makes the watch fail when the path is not a folder.
constexpr std::uint32_t containerMask =
    IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

SessionFollower::SessionFollower(AgentSources& sources, SnapshotPublisher& publisher, FollowSettings settings)
    : sources_(sources), publisher_(publisher), settings_(std::move(settings)) {}

SessionFollower::~SessionFollower() = default;

bool SessionFollower::setUp() {
  // One pidfd per live process of a session: the soft limit of descriptors is raised to the hard
  // one, and the sources' follower caps the pidfds well below it.
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    rlimit raised = files;
    raised.rlim_cur = std::min<rlim_t>(files.rlim_max, 65536);
    ::setrlimit(RLIMIT_NOFILE, &raised);
  }
  follower_ = std::make_unique<SourceFollower>(sources_, settings_.clock, std::cerr);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);  // not a stop: everything is read and written again
  // Signals must be blocked to wait for the signalfd; unblocked, their default action would end
  // the process before the loop could read them.
  if (::sigprocmask(SIG_BLOCK, &stopSignals, nullptr) != 0) return false;
  signals_.reset(::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK));
  epoll_.reset(::epoll_create1(EPOLL_CLOEXEC));
  rewriteTimer_.reset(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
  if (!signals_ || !epoll_ || !notify_.valid() || !rewriteTimer_) return false;
  // At least one second, because a timerfd whose first expiry is zero is disarmed. For example,
  // 1.5 gives 1 s and 500000000 ns, both as the first expiry and as the interval.
  const double seconds = std::max(1.0, settings_.rewriteSeconds);
  itimerspec every{};
  every.it_interval.tv_sec = static_cast<time_t>(seconds);
  every.it_interval.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
  every.it_value = every.it_interval;
  if (::timerfd_settime(rewriteTimer_.get(), 0, &every, nullptr) != 0) return false;
  if (const auto container = publisher_.containerFolder()) {
    keeper_ = std::make_unique<SnapshotKeeper>(*container / snapshotFileName);
    // A keeper whose timer cannot be followed is dropped, and the loop goes on without one; that
    // is why each later use tests keeper_ first.
    if (keeper_->timer() < 0 || !foundation::addToEpoll(epoll_.get(), keeper_->timer())) keeper_.reset();
  }
  // An input that cannot be followed (a regular file) is left to its owner.
  for (const LoopInput& input : settings_.inputs) foundation::addToEpoll(epoll_.get(), input.descriptor);
  // These four are required, unlike the inputs and the keeper: if one cannot be followed, run()
  // returns 1.
  return follower_->descriptor() >= 0 && foundation::addToEpoll(epoll_.get(), follower_->descriptor()) && foundation::addToEpoll(epoll_.get(), signals_.get()) &&
         foundation::addToEpoll(epoll_.get(), notify_.descriptor()) && foundation::addToEpoll(epoll_.get(), rewriteTimer_.get());
}

const LoopInput* SessionFollower::inputOf(int fd) const {
  for (const LoopInput& input : settings_.inputs) {
    if (input.descriptor == fd) return &input;
  }
  return nullptr;
}

int SessionFollower::run() {
  if (!setUp()) return 1;
  // The sources are started before the first publish so that it has their rows, and the container
  // is watched after it, since the write may be what creates that folder.
  follower_->start();
  publish(true);
  watchContainer();

  std::array<epoll_event, 64> ready{};
  for (;;) {
    const int count = ::epoll_wait(epoll_.get(), ready.data(), static_cast<int>(ready.size()), -1);
    if (count < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    // Gathered over the whole batch, so that up to 64 ready descriptors lead to one apply().
    Pending pending;
    bool rewriteDue = false;
    for (int i = 0; i < count; ++i) {
      const int fd = ready[static_cast<std::size_t>(i)].data.fd;
      if (fd == signals_.get()) {
        // A stop returns at once: whatever this batch had gathered is not published.
        if (!readSignals(pending)) return 0;
        continue;
      }
      if (const LoopInput* input = inputOf(fd)) {
        const InputResult result = input->ready();
        if (result == InputResult::stop) return 0;
        if (result == InputResult::rowsChanged) pending.rows = true;
      } else if (fd == follower_->descriptor()) {
        if (follower_->ready()) pending.rows = true;
      } else if (fd == notify_.descriptor()) {
        readNotifications(pending);
      } else if (keeper_ && fd == keeper_->timer()) {
        if (keeper_->takeDue()) pending.snapshotLost = true;
      } else if (fd == rewriteTimer_.get()) {
        std::uint64_t expirations = 0;
        // The count itself does not matter, but reading it clears the timer's readiness; otherwise
        // epoll would keep reporting it.
        [[maybe_unused]] const auto ignored = ::read(rewriteTimer_.get(), &expirations, sizeof expirations);
        rewriteDue = true;
      }
    }
    // A slow check of everything, in case an event was missed (a folder made while unwatched).
    if (rewriteDue) pending.everything = true;
    if (pending.any()) apply(pending);
    // apply() writes only on a change here unless more is pending; this call writes even when the
    // rows are the same.
    if (rewriteDue) publish(true);
  }
}

bool SessionFollower::readSignals(Pending& pending) {
  signalfd_siginfo signal{};
  // The descriptor does not block, so the loop ends with a short or failed read once no signal is
  // left.
  while (::read(signals_.get(), &signal, sizeof signal) == static_cast<ssize_t>(sizeof signal)) {
    if (signal.ssi_signo != SIGHUP || settings_.hangupStops) return false;
    if (settings_.reread) settings_.reread();
    // As after a missed event: every folder and file again, and the snapshot written whatever it holds.
    pending.everything = pending.containerGone = true;
  }
  return true;
}

void SessionFollower::watchContainer() {
  const auto container = publisher_.containerFolder();
  if (!container) return;
  const auto add = [&] { return notify_.add(*container, containerMask | IN_DONT_FOLLOW); };
  containerWatch_ = add();
  // Presses come first: past the limit of watches, one of the sources' folders gives its watch up
  // and is looked at every few seconds instead.
  if (containerWatch_ < 0 && errno == ENOSPC && follower_->giveUpAWatch()) containerWatch_ = add();
}

void SessionFollower::readNotifications(Pending& pending) {
  const foundation::WatchReading reading = notify_.read([&](const foundation::WatchEvent& event) {
    // Events still queued for an earlier watch of the container are dropped here.
    if (event.watch != containerWatch_) return;
    // The kernel has already removed this watch, so its number must not be used any more.
    if (event.mask & IN_IGNORED) containerWatch_ = -1;
    if (event.name == actionsFileName) pending.presses = true;
    if (event.name == snapshotFileName && keeper_) keeper_->noteChange();
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) pending.containerGone = true;
  });
  if (reading.overflowed) pending.everything = true;
}

void SessionFollower::apply(const Pending& pending) {
  // Comes before publish(), which builds its snapshot from what the sources have read.
  if (pending.everything) follower_->readEverything();
  // A container removed is made again by the next write, and watched again after it.
  if ((pending.presses && publisher_.hasPendingPresses()) || pending.snapshotLost) {
    publish(true);
  } else {
    publish(pending.containerGone);
  }
  if (pending.containerGone) watchContainer();
}

WidgetSnapshot SessionFollower::snapshotWith(const std::set<std::string>& pinned, const ListingRules& rules) {
  WidgetSnapshot snapshot = snapshotOfSources(sources_, pinned, rules);
  if (settings_.addRows) settings_.addRows(snapshot);
  return snapshot;
}

void SessionFollower::publish(bool always) {
  // The snapshot with the pins the write would use decides whether anything changed.
  const ListingRules rules{settings_.clock->now(), settings_.recentSeconds};
  const std::set<std::string> pending = settings_.pins ? settings_.pins() : publisher_.pendingPins();
  const std::uint64_t generation = settings_.rowsGeneration ? settings_.rowsGeneration() : 0;
  WidgetSnapshot candidate = snapshotWith(pending, rules);
  // Without `always`, equal sessions and an equal access flag mean nothing is written, but only
  // once a first snapshot has gone out.
  if (!always && published_ && candidate.sessions == lastSessions_ && candidate.needsAccess == lastNeedsAccess_) return;
  // With `deliver` set, the publisher writes nothing and `written` is not called.
  if (settings_.deliver) {
    settings_.deliver(candidate);
    published_ = true;
    lastSessions_ = std::move(candidate.sessions);
    lastNeedsAccess_ = candidate.needsAccess;
    return;
  }
  WidgetSnapshot written;
  const FileChange outcome = publisher_.publish([&](const std::set<std::string>& pinned) {
    // The candidate is reused only if the publisher passes the same pins it was built with and the
    // rows from elsewhere have not changed. If it was built with {a} and a drained press makes
    // that {a, b}, the rows are made again, under the same rules and so for the same moment.
    const bool rowsSame = !settings_.rowsGeneration || settings_.rowsGeneration() == generation;
    written = pinned == pending && rowsSame ? candidate : snapshotWith(pinned, rules);
    return written;
  });
  const bool done = outcome.done();
  if (done) {
    published_ = true;
    // The keeper learns what was just written, the state against which a foreign change has to be
    // told apart.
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
    std::cerr << describeUnwrittenSnapshot(outcome) << '\n';
  }
  // Cleared by a successful write, so that a later failure is reported again.
  snapshotProblemSaid_ = !done;
}

}  // namespace brellan::companion
