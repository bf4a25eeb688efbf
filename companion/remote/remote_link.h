#pragma once
// One remote machine as the local companion follows it: its command started (and started again
// with backoff when it fails or goes quiet), its lines read and checked, its rows kept while it is
// away for keep-for seconds and then dropped with one line on stderr, and pin presses for its
// sessions written to it. Every descriptor is non-blocking and followed through the owner's epoll;
// a deadline (retry, drop, quiet, kill) is one timerfd armed to the earliest, so an idle link never
// wakes.

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "companion/remote/line_splitter.h"
#include "companion/remote/remote_settings.h"
#include "companion/remote/remote_stream.h"
#include "model/widget_snapshot.h"
#include "platform/foundation/clock.h"

namespace brellan::companion {

struct RemoteStatus {
  std::string name;
  std::string state;  // "connecting", "connected", "retrying", "failed"
  std::string why;    // for retrying and failed: the command's exit and last stderr line, or the fault
  std::size_t sessions = 0;
  std::optional<double> lastLineAt;  // local clock, seconds since 2001-01-01 UTC
  std::string announcedMachine;
};

struct LinkChange {
  bool rows = false;    // the rows shown changed
  bool status = false;  // state, counts or the last line's time changed
};

class RemoteLink {
 public:
  RemoteLink(RemoteSettings settings, int epoll, std::shared_ptr<const foundation::Clock> clock, std::ostream& log);
  ~RemoteLink();
  RemoteLink(const RemoteLink&) = delete;
  RemoteLink& operator=(const RemoteLink&) = delete;

  void start();
  bool owns(int fd) const;
  LinkChange handle(int fd, std::uint32_t events);

  const std::string& name() const { return settings_.name; }
  const RemoteSettings& settings() const { return settings_; }
  const std::vector<WidgetSnapshot::Session>& rows() const { return rows_; }
  RemoteStatus status() const;
  // A press of the remote's session `remoteID`: sent to it, and its row's pin shown flipped until
  // the machine's next line says.
  bool press(const std::string& remoteID);

 private:
  static constexpr std::size_t maxPendingPresses = 64;

  double monotonicNow() const;
  void watch(int fd, std::uint32_t events);
  void unwatch(int& fd);
  void armTimer();
  LinkChange readOutput(bool draining);
  void readErrors();
  void writePresses();
  LinkChange accept(std::string_view line);
  LinkChange ended(int waitStatus);
  void stop(std::string reason);
  LinkChange onTimer();
  LinkChange failNow();

  RemoteSettings settings_;
  int epoll_;
  std::shared_ptr<const foundation::Clock> clock_;
  std::ostream& log_;
  int timer_ = -1;
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1, errors_ = -1, handle_ = -1;
  bool watchingInput_ = false;
  LineSplitter lines_{0};
  std::string lastLine_;  // the newest whole line of a read, decoded after it
  bool haveLine_ = false;
  bool overlongSeen_ = false;
  std::string errorPart_;   // stderr since its last "\n", bounded
  std::string lastError_;   // its last non-empty line, cleaned
  std::string pendingOut_;  // press lines not yet written
  std::size_t pendingPresses_ = 0;

  bool connected_ = false;        // this run of the command gave a line
  bool everStarted_ = false;
  bool failed_ = false;           // rows dropped, said once
  bool refusalSaid_ = false;      // this run's first refused line was said
  std::string stopReason_;        // why we stopped the command, when we did
  std::string why_;               // why it is away
  double retryDelay_ = 1;
  std::optional<double> retryAt_, dropAt_, quietAt_, killAt_, termAt_;
  std::optional<double> lastLineAt_;
  std::string announcedMachine_;
  ClockOffset clockOffset_;
  std::vector<WidgetSnapshot::Session> rows_;
};

}  // namespace brellan::companion
