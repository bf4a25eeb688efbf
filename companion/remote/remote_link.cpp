/*
 * Runs one remote's command as a child process and keeps the session rows its output last gave.
 * The epoll loop hands each ready descriptor to handle(); output goes through lines_ to accept(),
 * which replaces the rows and moves the deadlines, and the returned LinkChange tells whether rows
 * or status changed. One timer serves the retry, drop, quiet, terminate and kill deadlines, so
 * code that sets one must get to armTimer() before the loop waits again. stop() only signals:
 * ended() clears the process state once the command has been reaped and schedules the next
 * start().
 */
#include "companion/remote/remote_link.h"

#include <signal.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "companion/remote/remote_command.h"
#include "companion/remote/remote_stream.h"
#include "platform/foundation/epoll_watch.h"
#include "companion/core/untrusted_text.h"

namespace brellan::companion {
namespace {

constexpr double killGraceSeconds = 3;
constexpr std::size_t readBudgetBytes = 1024 * 1024;  // per wake, so a flood cannot starve the rest
constexpr std::size_t maxErrorLineBytes = 4096;
constexpr std::size_t maxErrorCharacters = 300;

std::string secondsText(double seconds) {
  return std::to_string(static_cast<long long>(std::llround(seconds))) + " s";
}

}  // namespace

// The epoll descriptor stays the caller's and the log is held by reference: both must outlive the
// link, whose destructor still removes its descriptors from the epoll set. No command runs until
// start().
RemoteLink::RemoteLink(RemoteSettings settings, int epoll, std::shared_ptr<const foundation::Clock> clock,
                       std::ostream& log)
    : settings_(std::move(settings)), epoll_(epoll), clock_(std::move(clock)), log_(log), lines_(maxRemoteLineBytes) {
  timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  watch(timer_, EPOLLIN);
}

RemoteLink::~RemoteLink() {
  // Blocks for about 0.2 s at most (20 tries, 10 ms apart), as reapCommand() returns -1 while the
  // command still runs.
  if (pid_ > 0) {
    signalCommand(pid_, SIGTERM);
    // Reaped if it ends at once; otherwise the companion is ending and init reaps it.
    for (int tries = 0; tries < 20 && reapCommand(pid_) < 0; ++tries) ::usleep(10'000);
  }
  for (int* fd : {&input_, &output_, &errors_, &handle_, &timer_}) unwatch(*fd);
}

// Reads the clock timer_ runs on, so these values can be armed as absolute times and a change of
// the wall clock moves no deadline.
double RemoteLink::monotonicNow() const {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void RemoteLink::watch(int fd, std::uint32_t events) {
  if (fd >= 0) foundation::addToEpoll(epoll_, fd, events);
}

void RemoteLink::unwatch(int& fd) {
  if (fd < 0) return;
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  closeDescriptor(fd);
}

bool RemoteLink::owns(int fd) const {
  return fd >= 0 && (fd == timer_ || fd == input_ || fd == output_ || fd == errors_ || fd == handle_);
}

void RemoteLink::armTimer() {
  std::optional<double> next;
  for (const auto& deadline : {retryAt_, dropAt_, quietAt_, killAt_, termAt_}) {
    if (deadline && (!next || *deadline < *next)) next = deadline;
  }
  // A zero it_value disarms the timer, which is right when no deadline is set and is why a
  // deadline is raised to at least 1 ms. One already past fires at once. A deadline of 12.25 sets
  // 12 s and 250,000,000 ns.
  itimerspec when{};
  if (next) {
    const double at = std::max(*next, 1e-3);
    when.it_value.tv_sec = static_cast<time_t>(at);
    when.it_value.tv_nsec = static_cast<long>((at - std::floor(at)) * 1e9);
  }
  ::timerfd_settime(timer_, TFD_TIMER_ABSTIME, &when, nullptr);
}

void RemoteLink::start() {
  retryAt_.reset();
  const double now = monotonicNow();
  // A remote that never answers counts as down once keep-for has passed, as one that went away.
  if (!everStarted_ && !dropAt_) dropAt_ = now + settings_.keepForSeconds;
  everStarted_ = true;
  connected_ = false;
  refusalSaid_ = false;
  overlongSeen_ = false;
  stopReason_.clear();
  lastError_.clear();
  errorPart_.clear();
  lines_.reset();
  StartedCommand started = startCommand(settings_.argv);
  // A failed start leaves no process to reap, so the retry is set here as ended() would set it.
  // With retryMaxSeconds at 60 and a delay of 1, failures in a row wait 1, 2, 4, 8, 16, 32 and
  // then 60 s.
  if (started.pid < 0) {
    why_ = started.failure;
    retryAt_ = now + retryDelay_;
    retryDelay_ = std::min(retryDelay_ * 2, settings_.retryMaxSeconds);
    armTimer();
    return;
  }
  pid_ = started.pid;
  input_ = started.input;
  output_ = started.output;
  errors_ = started.errors;
  handle_ = started.handle;
  watch(output_, EPOLLIN);
  watch(errors_, EPOLLIN);
  watch(handle_, EPOLLIN);
  watchingInput_ = false;
  quietAt_ = now + settings_.quietAfterSeconds;
  writePresses();
  armTimer();
}

LinkChange RemoteLink::handle(int fd, std::uint32_t events) {
  LinkChange change;
  if (fd == timer_) {
    std::uint64_t expirations = 0;
    [[maybe_unused]] const auto ignored = ::read(timer_, &expirations, sizeof expirations);
    return onTimer();
  }
  if (fd == output_) return readOutput(false);
  if (fd == errors_) {
    readErrors();
    return change;
  }
  if (fd == input_) {
    if (events & (EPOLLERR | EPOLLHUP)) {
      // It stopped reading: what was waiting for it is dropped with the pipe.
      unwatch(input_);
      pendingOut_.clear();
      pendingPresses_ = 0;
    } else {
      writePresses();
    }
    return change;
  }
  if (fd == handle_) {
    const int status = reapCommand(pid_);
    if (status >= 0) return ended(status);
  }
  return change;
}

LinkChange RemoteLink::readOutput(bool draining) {
  LinkChange change;
  char buffer[64 * 1024];
  // Draining has a limit too: a process the command started may still hold the pipe and write on
  // after the command has ended.
  std::size_t budget = draining ? maxRemoteLineBytes + sizeof buffer : readBudgetBytes;
  bool ended = false;
  while (output_ >= 0 && budget > 0) {
    const ssize_t got = ::read(output_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
      break;
    }
    budget -= std::min(budget, static_cast<std::size_t>(got));
    lines_.feed(
        std::string_view(buffer, static_cast<std::size_t>(got)),
        [this](std::string_view line) {
          // Each line is the machine's whole state: only the newest of a read needs decoding.
          lastLine_.assign(line);
          haveLine_ = true;
        },
        [this] { overlongSeen_ = true; });
  }
  if (overlongSeen_) {
    overlongSeen_ = false;
    // accept() shares refusalSaid_, so a connection logs one refusal in all, whether the line was
    // too long or could not be decoded.
    if (!refusalSaid_) {
      log_ << "brellan-companion: remote " << settings_.name << ": a line longer than 512 KiB was refused\n";
      refusalSaid_ = true;
    }
  }
  if (haveLine_) {
    haveLine_ = false;
    change = accept(lastLine_);
    if (lastLine_.capacity() > 64 * 1024) {
      lastLine_.clear();
      lastLine_.shrink_to_fit();
    }
  }
  if (ended && !draining) {
    unwatch(output_);
    // Its output is gone: it ends now, or is stopped after a moment, and started again once ended.
    if (pid_ > 0 && !termAt_) {
      termAt_ = monotonicNow() + 1;
      armTimer();
    }
  }
  return change;
}

LinkChange RemoteLink::accept(std::string_view line) {
  LinkChange change;
  DecodedRemoteLine decoded = decodeRemoteLine(line, settings_.name, clock_->now(), clockOffset_);
  // A refused line moves no deadline, so a remote that sends nothing else is still stopped when
  // quietAt_ passes.
  if (!decoded.update) {
    if (!refusalSaid_) {
      log_ << "brellan-companion: remote " << settings_.name << ": a line was refused (" << decoded.refusal
           << "); further refusals of this connection are not said\n";
      refusalSaid_ = true;
    }
    return change;
  }
  const double now = monotonicNow();
  change.status = true;
  if (!connected_ || failed_) {
    if (failed_) log_ << "brellan-companion: remote " << settings_.name << " is back\n";
    connected_ = true;
    failed_ = false;
  }
  why_.clear();
  dropAt_.reset();
  // The delay goes back only on an accepted line: a command that starts but dies before sending
  // one keeps doubling it.
  retryDelay_ = 1;
  quietAt_ = now + settings_.quietAfterSeconds;
  lastLineAt_ = clock_->now().secondsSinceReferenceDate;
  announcedMachine_ = std::move(decoded.update->announcedMachine);
  if (decoded.update->sessions != rows_) {
    rows_ = std::move(decoded.update->sessions);
    change.rows = true;
  }
  armTimer();
  return change;
}

void RemoteLink::readErrors() {
  char buffer[16 * 1024];
  for (std::size_t budget = 256 * 1024; errors_ >= 0 && budget > 0;) {
    const ssize_t got = ::read(errors_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
      unwatch(errors_);
      break;
    }
    if (got < 0) break;
    budget -= std::min(budget, static_cast<std::size_t>(got));
    for (char c : std::string_view(buffer, static_cast<std::size_t>(got))) {
      // The last line with something left after cleaning is kept, for ended() to quote as the
      // reason. Bytes past maxErrorLineBytes are dropped, but the line still ends at its newline.
      if (c == '\n') {
        if (std::string cleaned = cleanText(errorPart_, maxErrorCharacters); !cleaned.empty()) {
          lastError_ = std::move(cleaned);
        }
        errorPart_.clear();
      } else if (errorPart_.size() < maxErrorLineBytes) {
        errorPart_ += c;
      }
    }
  }
}

void RemoteLink::writePresses() {
  while (input_ >= 0 && !pendingOut_.empty()) {
    const ssize_t wrote = ::write(input_, pendingOut_.data(), pendingOut_.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // A pipe nobody reads gives EPIPE here rather than a signal, as the follower ignores SIGPIPE.
    // The command itself is left to run.
    if (wrote <= 0) {
      unwatch(input_);
      pendingOut_.clear();
      pendingPresses_ = 0;
      return;
    }
    pendingOut_.erase(0, static_cast<std::size_t>(wrote));
  }
  if (pendingOut_.empty()) pendingPresses_ = 0;
  // Its writability is followed only while something waits, or a quiet pipe would wake the loop.
  const bool want = input_ >= 0 && !pendingOut_.empty();
  if (input_ >= 0 && want != watchingInput_) {
    epoll_event event{};
    event.events = EPOLLOUT;
    event.data.fd = input_;
    ::epoll_ctl(epoll_, want ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, input_, &event);
    watchingInput_ = want;
  }
}

bool RemoteLink::press(const std::string& remoteID) {
  if (pendingPresses_ >= maxPendingPresses) {
    log_ << "brellan-companion: remote " << settings_.name << " is not reading its pin presses; a press was dropped\n";
    return false;
  }
  pendingOut_ += encodePressLine(remoteID);
  ++pendingPresses_;
  const std::string local = localRemoteID(settings_.name, remoteID);
  // The row is toggled at once, without waiting for the remote; the next accepted line decides
  // what it is. True becomes empty, and empty or false becomes true.
  for (auto& row : rows_) {
    if (row.id != local) continue;
    if (row.pinned.value_or(false)) {
      row.pinned.reset();
    } else {
      row.pinned = true;
    }
    break;
  }
  writePresses();
  return true;
}

// Asks and returns: the command is reaped later, through handle_ or the timer. Stopped at 100 s,
// it gets SIGKILL at 103 s if it has not been reaped by then.
void RemoteLink::stop(std::string reason) {
  stopReason_ = std::move(reason);
  signalCommand(pid_, SIGTERM);
  killAt_ = monotonicNow() + killGraceSeconds;
  armTimer();
}

LinkChange RemoteLink::ended(int waitStatus) {
  LinkChange change;
  change.status = true;
  // What it wrote before it ended is read first: its last line may be the one that matters.
  if (output_ >= 0) {
    // This can run accept(), which sets connected_ and quietAt_ and clears why_ and dropAt_, so
    // those are settled only after it.
    const LinkChange last = readOutput(true);
    change.rows = last.rows;
  }
  if (errors_ >= 0) readErrors();
  if (std::string cleaned = cleanText(errorPart_, maxErrorCharacters); !cleaned.empty()) lastError_ = cleaned;
  const std::string program = settings_.argv.empty() ? std::string("the command") : settings_.argv.front();
  // For example "ssh exited with status 255: Connection closed", or after a stop() "no line for 90
  // s; ssh was killed by signal 15".
  std::string why = stopReason_.empty() ? program + " " + describeWaitStatus(waitStatus)
                                        : stopReason_ + "; " + program + " " + describeWaitStatus(waitStatus);
  if (!lastError_.empty()) why += ": " + lastError_;
  why_ = why;
  for (int* fd : {&input_, &output_, &errors_, &handle_}) unwatch(*fd);
  watchingInput_ = false;
  pid_ = -1;
  killAt_.reset();
  termAt_.reset();
  quietAt_.reset();
  const double now = monotonicNow();
  // Its rows stay as last known for keep-for, counted from when it went away.
  if (connected_ && !dropAt_ && !failed_) dropAt_ = now + settings_.keepForSeconds;
  // Cleared only after the test above has used it. Later runs that get no line accepted leave
  // dropAt_ as it is, so retries do not put off the drop.
  connected_ = false;
  retryAt_ = now + retryDelay_;
  retryDelay_ = std::min(retryDelay_ * 2, settings_.retryMaxSeconds);
  armTimer();
  return change;
}

// Happens once per outage: connected_ is false by now, and dropAt_ is not set again until a line
// has been accepted. retryAt_ is left alone, so the retries go on.
LinkChange RemoteLink::failNow() {
  LinkChange change;
  change.status = true;
  dropAt_.reset();
  failed_ = true;
  change.rows = !rows_.empty();
  rows_.clear();
  rows_.shrink_to_fit();
  pendingOut_.clear();
  pendingPresses_ = 0;
  log_ << "brellan-companion: remote " << settings_.name << " is down: "
       << (why_.empty() ? std::string("it has sent no line") : why_) << "; its sessions are no longer listed\n";
  return change;
}

LinkChange RemoteLink::onTimer() {
  LinkChange change;
  const double now = monotonicNow();
  if (pid_ > 0 && handle_ < 0) {
    // No pidfd says when it ends: the timer asks.
    if (const int status = reapCommand(pid_); status >= 0) change = ended(status);
  }
  // ended() clears termAt_, killAt_ and quietAt_, so the steps after it signal no pid that has
  // been reaped.
  if (termAt_ && now >= *termAt_) {
    termAt_.reset();
    if (pid_ > 0 && stopReason_.empty()) stop("it closed its output and kept running");
  }
  if (killAt_ && now >= *killAt_) {
    killAt_.reset();
    signalCommand(pid_, SIGKILL);
    if (handle_ < 0 && pid_ > 0) {
      // No pidfd to say when it ended: it is waited for here, having been killed.
      int status = 0;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      change = ended(status);
    }
  }
  if (quietAt_ && now >= *quietAt_ && pid_ > 0) {
    quietAt_.reset();
    if (stopReason_.empty()) stop("no line for " + secondsText(settings_.quietAfterSeconds));
  }
  if (dropAt_ && now >= *dropAt_ && pid_ <= 0) {
    const LinkChange dropped = failNow();
    change.rows = change.rows || dropped.rows;
    change.status = true;
  } else if (dropAt_ && now >= *dropAt_ && !connected_) {
    // Started but silent for all of keep-for: down as well, while it keeps trying.
    if (why_.empty()) why_ = "it has sent no line for " + secondsText(settings_.keepForSeconds);
    const LinkChange dropped = failNow();
    change.rows = change.rows || dropped.rows;
    change.status = true;
  }
  // A retry waits until the old command has been reaped, so two never run at the same time.
  if (retryAt_ && now >= *retryAt_ && pid_ <= 0) start();
  armTimer();
  return change;
}

RemoteStatus RemoteLink::status() const {
  RemoteStatus status;
  status.name = settings_.name;
  status.sessions = rows_.size();
  status.lastLineAt = lastLineAt_;
  status.announcedMachine = announcedMachine_;
  // The order decides: a failed remote stays "failed" through its retries until a line is
  // accepted, and one started again after an end reads "retrying" with the old why_, which start()
  // does not clear. "connecting" means no line and no failure so far.
  if (pid_ > 0 && connected_) {
    status.state = "connected";
  } else if (failed_) {
    status.state = "failed";
    status.why = why_;
  } else if (!why_.empty() || lastLineAt_) {
    status.state = "retrying";
    status.why = why_;
  } else {
    status.state = "connecting";
  }
  return status;
}

}  // namespace brellan::companion
