#pragma once
// `brellan-companion run`: keeps the snapshot current, driven by events alone. The agents' sources
// are followed by a SourceFollower (inotify on their folders, a pidfd per process a row depends
// on); inotify on the container tells of presses and of a snapshot removed or replaced. Besides
// those, it wakes only to rewrite the snapshot every 600 s, so that the widget never takes a
// running companion for one that stopped.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <chrono>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "companion/core/session_sources.h"
#include "companion/core/snapshot_assembly.h"
#include "companion/core/snapshot_keeper.h"
#include "companion/core/snapshot_publisher.h"
#include "companion/core/source_follower.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/file_descriptor.h"
#include "platform/foundation/inotify_reader.h"

namespace brellan::companion {

// What came of a ready descriptor that the loop follows for someone else.
enum class InputResult { nothing, rowsChanged, stop };

// A descriptor besides the agents' folders (the remote machines, serve's input and output): when it
// is ready, `ready` reads it and says what came of it.
struct LoopInput {
  int descriptor = -1;
  std::function<InputResult()> ready;
};

struct FollowSettings {
  std::shared_ptr<const foundation::Clock> clock;
  double recentSeconds = 24 * 3600;
  double rewriteSeconds = 600;
  // After each snapshot written, with its sessions (the notifications follow them).
  std::function<void(const std::vector<WidgetSnapshot::Session>&)> written;
  std::vector<LoopInput> inputs;
  // Rows from elsewhere (the remote machines), added to each snapshot before it is compared and written.
  std::function<void(WidgetSnapshot&)> addRows;
  // When set, each changed snapshot is handed here instead of being written to the container, with
  // the pins `pins` gives (serve).
  std::function<void(const WidgetSnapshot&)> deliver;
  std::function<std::set<std::string>()> pins;
  // Counts the changes of the rows from elsewhere, so that a snapshot made before a drain is made
  // again only when the drain changed them (a press handed to a remote shows at once).
  std::function<std::uint64_t()> rowsGeneration;
  // On SIGHUP, besides reading the agents' folders again (the remotes' settings are read again).
  std::function<void()> reread;
  bool hangupStops = false;  // SIGHUP ends the loop as SIGTERM does (serve: its connection hung up)
};

class SessionFollower {
 public:
  SessionFollower(AgentSources& sources, SnapshotPublisher& publisher, FollowSettings settings);
  ~SessionFollower();
  SessionFollower(const SessionFollower&) = delete;
  SessionFollower& operator=(const SessionFollower&) = delete;

  // Follows until SIGTERM or SIGINT arrives (then returns 0); 1 when it cannot start. SIGHUP reads
  // everything again and rewrites the snapshot.
  int run();

 private:
  struct Pending {
    bool presses = false;
    bool containerGone = false;  // its watch must be set up again
    bool snapshotLost = false;  // removed or replaced by another program: written again
    bool everything = false;  // events may have been missed: every part of every source again
    bool rows = false;        // rows changed (the sources', or those from elsewhere)
    bool any() const { return rows || presses || containerGone || snapshotLost || everything; }
  };

  bool setUp();
  // Reads the waiting signals: false for a stop, a SIGHUP asks for everything again.
  bool readSignals(Pending& pending);
  void watchContainer();
  void readNotifications(Pending& pending);
  void apply(const Pending& pending);
  void publish(bool always);
  WidgetSnapshot snapshotWith(const std::set<std::string>& pinned, const ListingRules& rules);
  const LoopInput* inputOf(int fd) const;

  AgentSources& sources_;
  SnapshotPublisher& publisher_;
  FollowSettings settings_;
  std::unique_ptr<SourceFollower> follower_;
  foundation::FileDescriptor epoll_;
  foundation::InotifyReader notify_;
  foundation::FileDescriptor signals_;
  foundation::FileDescriptor rewriteTimer_;
  int containerWatch_ = -1;
  std::vector<WidgetSnapshot::Session> lastSessions_;  // as last written
  std::optional<bool> lastNeedsAccess_;
  bool published_ = false;
  PinTrouble lastPinTrouble_;
  bool snapshotProblemSaid_ = false;
  std::unique_ptr<SnapshotKeeper> keeper_;  // puts back a snapshot removed or replaced by another program
};

}  // namespace brellan::companion
