#pragma once
// `brellan-companion run`: keeps the snapshot current, driven by events alone. inotify tells of
// session folders added and removed, logs appended or replaced, workspace files and databases
// written, lock files added and removed, and presses in the container; a pidfd per lock-file pid
// tells of a process that ends. Besides those, it wakes only to rewrite the snapshot every 600 s,
// so that the widget never takes a running companion for one that stopped.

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

#include "companion/copilot/copilot_folder.h"
#include "companion/core/snapshot_assembly.h"
#include "companion/core/snapshot_keeper.h"
#include "companion/core/snapshot_publisher.h"
#include "platform/foundation/clock.h"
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
  // The other agents' rows, merged in with the pins in force before the remote machines' are added.
  std::function<void(WidgetSnapshot&, const std::set<std::string>& pinned, const ListingRules&)> addAgentRows;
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
  SessionFollower(CopilotFolder& folder, SnapshotPublisher& publisher, FollowSettings settings);
  ~SessionFollower();
  SessionFollower(const SessionFollower&) = delete;
  SessionFollower& operator=(const SessionFollower&) = delete;

  // Follows until SIGTERM or SIGINT arrives (then returns 0); 1 when it cannot start. SIGHUP reads
  // everything again and rewrites the snapshot.
  int run();

 private:
  enum class WatchKind { container, home, homeParent, sessionState, session };
  struct Watch {
    WatchKind kind;
    std::string id;  // of a session
  };
  struct Pending {
    bool rewatch = false;
    bool rescan = false;
    bool presses = false;
    bool containerGone = false;  // its watch must be set up again
    bool liveness = false;
    bool snapshotLost = false;  // removed or replaced by another program: written again
    bool everything = false;  // events may have been missed: every part of every session again
    bool rows = false;        // rows from elsewhere changed
    std::map<std::string, unsigned> parts;
    bool any() const {
      return rows || rewatch || rescan || presses || containerGone || liveness || snapshotLost || everything || !parts.empty();
    }
  };

  bool setUp();
  // Reads the waiting signals: false for a stop, a SIGHUP asks for everything again.
  bool readSignals(Pending& pending);
  void pollSessions(Pending& pending);
  std::string pollStamp(const std::string& id) const;
  void watchFolders();
  void watchContainer();
  void rescan();
  void watchSession(const std::string& id);
  void reconcileSessionWatches();
  bool addWatch(const std::filesystem::path& folder, std::uint32_t mask, Watch watch);
  void removeWatches(WatchKind kind);
  void readNotifications(Pending& pending);
  void noteSessionEvent(const std::string& id, std::uint32_t mask, std::string_view name, Pending& pending);
  void apply(const Pending& pending);
  void followProcesses();
  void processEnded(int handle);
  void publish(bool always);
  WidgetSnapshot snapshotWith(const std::set<std::string>& pinned, const ListingRules& rules);
  const LoopInput* inputOf(int fd) const;

  CopilotFolder& folder_;
  SnapshotPublisher& publisher_;
  FollowSettings settings_;
  int epoll_ = -1;
  foundation::InotifyReader notify_;
  int signals_ = -1;
  int rewriteTimer_ = -1;
  std::map<int, Watch> watches_;                 // by watch descriptor
  std::map<std::string, int> sessionWatches_;    // watch descriptor by session id
  std::map<pid_t, int> processHandles_;          // pidfd by pid
  std::vector<WidgetSnapshot::Session> lastSessions_;  // as last written
  std::optional<bool> lastNeedsAccess_;
  bool published_ = false;
  // Descriptors kept for reading and writing files, and the most pidfds ever held; processes past
  // the cap are looked at every unfollowedPollSeconds.
  static constexpr unsigned reservedDescriptors = 64;
  static constexpr std::size_t maxProcessHandlesEver = 4096;
  static constexpr double unfollowedPollSeconds = 5;
  std::size_t maxProcessHandles_ = 256;
  bool unfollowedPids_ = false;
  bool descriptorsSaid_ = false;
  // Sessions that got no watch (the limit of watches was reached), with the stat of their folder and
  // log as last looked at; looked at again every polledSessionSeconds.
  static constexpr double polledSessionSeconds = 2;
  std::map<std::string, std::string> polledSessions_;
  std::chrono::steady_clock::time_point lastSessionPoll_{};
  bool watchLimitSaid_ = false;
  PinTrouble lastPinTrouble_;
  bool snapshotProblemSaid_ = false;
  std::unique_ptr<SnapshotKeeper> keeper_;  // puts back a snapshot removed or replaced by another program
};

}  // namespace brellan::companion
