#pragma once
// One inotify instance and the reading of its queue, for every program that watches files.
// When the kernel's queue overflows, events were lost and no one can tell which: the reading says
// so (`overflowed`), and the watcher reads everything it follows again instead of trusting the
// events it got.

#include <sys/inotify.h>  // the event masks, for the callers' watches

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include "platform/foundation/file_descriptor.h"

namespace brellan::foundation {

// One event of the queue, as long as the handler runs (`name` points into the read buffer).
struct WatchEvent {
  int watch = -1;  // the watch descriptor it belongs to
  std::uint32_t mask = 0;
  std::uint32_t cookie = 0;
  std::string_view name;  // of the child in a watched folder; empty for the folder itself
};

// What one reading of the queue came to.
struct WatchReading {
  std::size_t events = 0;   // handed to the handler
  bool overflowed = false;  // events were lost: read everything again
  bool any() const { return events > 0 || overflowed; }
};

using WatchEventHandler = std::function<void(const WatchEvent&)>;

// The events in `bytes`, as read from an inotify descriptor, each handed to `onEvent` in order.
// The overflow event is not handed on but reported; a truncated last event is dropped.
WatchReading decodeWatchEvents(std::span<const std::byte> bytes, const WatchEventHandler& onEvent);

class InotifyReader {
 public:
  // A new non-blocking, close-on-exec inotify instance; not `valid()` when the system gives none.
  InotifyReader();
  // Reads from a descriptor opened elsewhere (tests feed a pipe with recorded events).
  explicit InotifyReader(FileDescriptor descriptor) : fd_(std::move(descriptor)) {}

  bool valid() const { return fd_.valid(); }
  // For the poll loop that waits on it.
  int descriptor() const { return fd_.get(); }

  // The watch descriptor of `path` (the same one when it is watched already), or -1 with errno set.
  int add(const std::filesystem::path& path, std::uint32_t mask);
  void remove(int watch);

  // Reads the queue until it is empty, handing each event to `onEvent`.
  WatchReading read(const WatchEventHandler& onEvent);

 private:
  FileDescriptor fd_;
};

}  // namespace brellan::foundation
