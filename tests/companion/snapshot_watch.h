#pragma once
// Waits for the companion to write a snapshot that satisfies a condition, woken by inotify on the
// container rather than by polling, with a deadline so that a broken companion fails the test.

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "model/snapshot_json.h"
#include "store/shared_files.h"
#include "tests/support/temp_folder.h"

namespace brellan::companion::fixture {

class SnapshotWatch {
 public:
  explicit SnapshotWatch(std::filesystem::path container) : container_(std::move(container)) {
    std::filesystem::create_directories(container_);
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(fd_, container_.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  }
  ~SnapshotWatch() { ::close(fd_); }
  SnapshotWatch(const SnapshotWatch&) = delete;
  SnapshotWatch& operator=(const SnapshotWatch&) = delete;

  std::optional<WidgetSnapshot> current() const {
    const auto bytes = testing::readFile(container_ / snapshotFileName);
    return bytes ? decodeSnapshot(*bytes) : std::nullopt;
  }

  // The first snapshot on disk, now or later, for which `condition` holds; absent at the deadline.
  std::optional<WidgetSnapshot> waitFor(const std::function<bool(const WidgetSnapshot&)>& condition,
                                        std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      if (auto snapshot = current(); snapshot && condition(*snapshot)) return snapshot;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, static_cast<int>(left.count())) > 0) {
        char buffer[4096];
        while (::read(fd_, buffer, sizeof buffer) > 0) {
        }
      }
    }
  }

 private:
  std::filesystem::path container_;
  int fd_ = -1;
};

// The row of that id, if listed.
inline const WidgetSnapshot::Session* rowIn(const WidgetSnapshot& snapshot, const std::string& id) {
  for (const auto& session : snapshot.sessions) {
    if (session.id == id) return &session;
  }
  return nullptr;
}

}  // namespace brellan::companion::fixture
