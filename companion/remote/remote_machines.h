#pragma once
// Every remote machine `run` follows, behind one epoll descriptor that the follower's loop watches:
// their rows merged into the snapshot, pin presses for their sessions routed to them, and their
// states kept in the status file for `brellan-companion remotes`. A flood of lines from a remote is
// gathered: the snapshot changes at once on the first, then at most every 100 ms.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "companion/remote/remote_link.h"
#include "companion/remote/remote_settings.h"
#include "companion/core/session_follower.h"
#include "model/widget_snapshot.h"
#include "platform/foundation/clock.h"

namespace brellan::companion {

class RemoteMachines {
 public:
  RemoteMachines(std::vector<RemoteSettings> remotes, std::shared_ptr<const foundation::Clock> clock,
                 double recentSeconds, std::optional<std::filesystem::path> statusFile, std::ostream& log);
  ~RemoteMachines();
  RemoteMachines(const RemoteMachines&) = delete;
  RemoteMachines& operator=(const RemoteMachines&) = delete;

  // Starts every remote's command.
  void start();
  // Follows these remotes from now on: a remote whose section is unchanged goes on as it is, one
  // removed or changed is stopped (and a changed one started anew), a new one is started.
  void reconfigure(std::vector<RemoteSettings> remotes);
  // Counts the changes of the rows addRows adds.
  std::uint64_t generation() const { return generation_; }
  int descriptor() const { return epoll_; }
  // Handles what is ready: whether the rows changed, for the loop.
  InputResult ready();
  // The snapshot's sessions with every remote's rows, ordered and cut as the local ones are.
  void addRows(WidgetSnapshot& snapshot) const;
  // Whether the id is a session of one of the remotes.
  bool isRemoteSession(const std::string& id) const;
  // Presses drained from the actions file, for the remotes' sessions.
  void forward(const std::vector<std::string>& ids);

  std::vector<RemoteStatus> statuses() const;

 private:
  static constexpr double gatherSeconds = 0.1;
  RemoteLink* linkNamed(const std::string& name) const;
  InputResult flush(double now);
  void armGather(double at);

  std::vector<std::unique_ptr<RemoteLink>> links_;
  std::shared_ptr<const foundation::Clock> clock_;
  double recentSeconds_;
  std::optional<std::filesystem::path> statusFile_;
  std::ostream& log_;
  int epoll_ = -1;
  int gather_ = -1;
  bool rowsPending_ = false;
  bool statusPending_ = false;
  double lastFlush_ = -1e9;
  std::uint64_t generation_ = 0;
};

// Wires the remotes of the companion's settings file into a run, read again on SIGHUP; nothing when
// there is no settings file to read. Problems with the file are said on `log`, one line each.
std::unique_ptr<RemoteMachines> followRemotes(const std::string& settingsFile, FollowSettings& settings,
                                              SnapshotPublisher& publisher, std::ostream& log);

}  // namespace brellan::companion
