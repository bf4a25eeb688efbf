/*
 * Drains a non-blocking inotify descriptor and hands its events to a handler one at a time. read
 * fetches buffer after buffer and passes each to decodeWatchEvents, which walks the packed records
 * without any I/O and reports a count and an overflow flag that read merges. When inotify could
 * not be opened, add fails with EBADF, while remove and read do nothing.
 */
#include "platform/foundation/inotify_reader.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace brellan::foundation {

WatchReading decodeWatchEvents(std::span<const std::byte> bytes, const WatchEventHandler& onEvent) {
  WatchReading reading;
  for (std::size_t at = 0; at + sizeof(inotify_event) <= bytes.size();) {
    inotify_event header{};
    // Copied out because a span of plain bytes need not be aligned for the struct.
    std::memcpy(&header, bytes.data() + at, sizeof header);
    const std::size_t nameAt = at + sizeof(inotify_event);
    // The loop condition keeps this subtraction from wrapping. A record whose name is cut short
    // ends the walk uncounted.
    if (header.len > bytes.size() - nameAt) break;
    // Advanced before the overflow check, whose `continue` would otherwise decode the same record
    // for ever.
    at = nameAt + header.len;
    if (header.mask & IN_Q_OVERFLOW) {
      reading.overflowed = true;
      continue;
    }
    // The name is padded with NULs to the event's length.
    std::string_view name(reinterpret_cast<const char*>(bytes.data() + nameAt), header.len);
    // A 16-byte field holding "a.json" yields 6 characters; a length of 0 yields an empty name.
    name = name.substr(0, name.find('\0'));
    ++reading.events;
    if (onEvent) onEvent(WatchEvent{header.wd, header.mask, header.cookie, name});
  }
  return reading;
}

InotifyReader::InotifyReader() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

int InotifyReader::add(const std::filesystem::path& path, std::uint32_t mask) {
  if (!fd_) {
    errno = EBADF;
    return -1;
  }
  return ::inotify_add_watch(fd_.get(), path.c_str(), mask);
}

void InotifyReader::remove(int watch) {
  if (fd_ && watch >= 0) ::inotify_rm_watch(fd_.get(), watch);
}

WatchReading InotifyReader::read(const WatchEventHandler& onEvent) {
  WatchReading reading;
  if (!fd_) return reading;
  // inotify hands out whole events only, and at least one fits in a buffer of this size.
  alignas(inotify_event) std::array<std::byte, 64 * 1024> buffer{};
  for (;;) {
    const ssize_t length = ::read(fd_.get(), buffer.data(), buffer.size());
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;  // EAGAIN: all read
    const WatchReading part =
        decodeWatchEvents(std::span<const std::byte>(buffer.data(), static_cast<std::size_t>(length)), onEvent);
    reading.events += part.events;
    reading.overflowed = reading.overflowed || part.overflowed;
  }
  return reading;
}

}  // namespace brellan::foundation
