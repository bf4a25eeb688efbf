#pragma once
// Puts the snapshot back when something other than this companion removed or replaced it: the widget
// would otherwise read "Not running", or another program's content, until a session changed. The file
// is compared with the bytes this companion last wrote (an identity taken on disk after the write
// could already be another program's file); a change seen in the container is judged a short moment
// later, so that a burst (a pin press rewrites the snapshot
// and then appends to the actions file) is judged once, and a program that keeps replacing the file
// gets at most a few rewrites a second.

#include <filesystem>
#include <optional>
#include <string>

namespace brellan::companion {

class SnapshotKeeper {
 public:
  explicit SnapshotKeeper(std::filesystem::path snapshotFile, double delaySeconds = 0.2);
  ~SnapshotKeeper();
  SnapshotKeeper(const SnapshotKeeper&) = delete;
  SnapshotKeeper& operator=(const SnapshotKeeper&) = delete;

  // The timer to watch (readable when a judgement is due); -1 when it could not be made.
  int timer() const { return timer_; }
  // Just written by this companion: these bytes.
  void written(std::string bytes) { written_ = std::move(bytes); }
  // Something happened to the file: judge it after the delay (once for any number of calls before).
  void noteChange();
  // Called when the timer is readable: whether the file is no longer the one last written.
  bool takeDue();

 private:
  std::filesystem::path file_;
  double delaySeconds_;
  int timer_ = -1;
  bool armed_ = false;
  std::optional<std::string> written_;
};

}  // namespace brellan::companion
