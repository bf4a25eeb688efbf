#include "companion/copilot/event_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/foundation/file_descriptor.h"

namespace brellan::companion {
namespace {

constexpr std::uint64_t chunkBytes = 1u << 20;
// A line whose first bytes do not name the type is not looked at as a prompt when searching back.
constexpr std::uint64_t typePeekBytes = 256;
constexpr std::uint64_t markBytes = 64;

// Reads up to `count` bytes at `offset`; fewer at the end of the file or on an error.
std::string readAt(int fd, std::uint64_t offset, std::uint64_t count) {
  std::string bytes(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t n = ::pread(fd, bytes.data() + filled, count - filled, static_cast<off_t>(offset + filled));
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

void EventLog::restart() {
  facts_ = SessionFacts{};
  offset_ = 0;
  mark_.clear();
  markEnd_ = 0;
  skippedMiddle_ = false;
  midHugeLine_ = false;
}

bool EventLog::update(const std::filesystem::path& file, EventDecoder& decoder) {
  return update(AT_FDCWD, file.c_str(), decoder);
}

bool EventLog::update(int folder, const char* name, EventDecoder& decoder) {
  const foundation::FileDescriptor fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return false;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const auto size = static_cast<std::uint64_t>(info.st_size);

  const bool replaced = !opened_ || info.st_dev != device_ || info.st_ino != inode_ || size < offset_ ||
                        tailMark(fd.get(), offset_) != mark_;
  if (replaced) {
    restart();
    opened_ = true;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    readFirst(fd.get(), size, decoder);
  } else if (size > offset_ && facts_.started && size - offset_ > limits_.longLogBytes) {
    readLongGrowth(fd.get(), size, decoder);
  } else if (size > offset_ && (facts_.started || facts_.events == 0)) {
    offset_ = foldLines(fd.get(), offset_, size, decoder, false);
  }
  // The bytes just read usually hold the mark already; only a read that ended in a skipped line
  // or a few short lines after one leaves it to be read again.
  if (markEnd_ != offset_) {
    mark_ = tailMark(fd.get(), offset_);
    markEnd_ = offset_;
  }
  return true;
}

void EventLog::keepMark(std::string_view folded, std::uint64_t end) {
  if (folded.size() >= markBytes) {
    mark_.assign(folded.substr(folded.size() - markBytes));
  } else if (markEnd_ == end - folded.size()) {
    mark_.append(folded);
    if (mark_.size() > markBytes) mark_.erase(0, mark_.size() - markBytes);
  } else {
    return;
  }
  markEnd_ = end;
}

void EventLog::readLongGrowth(int fd, std::uint64_t size, EventDecoder& decoder) {
  // Read as a first read is, but for its head, which is known: from the last main-agent prompt
  // within the tail's budget. Calls still open before a skipped stretch may have ended in it.
  const std::uint64_t tailStart = findCurrentTurn(fd, offset_, size, decoder);
  if (tailStart > offset_) {
    skippedMiddle_ = true;
    midHugeLine_ = false;
    facts_.openTools.clear();
    facts_.openPermissions.clear();
  }
  offset_ = foldLines(fd, tailStart, size, decoder, false);
}

bool EventLog::readFirst(int fd, std::uint64_t size, EventDecoder& decoder) {
  if (size <= limits_.longLogBytes) {
    offset_ = foldLines(fd, 0, size, decoder, false);
    return true;
  }
  const std::uint64_t headEnd = foldLines(fd, 0, std::min(size, limits_.headBytes), decoder, true);
  if (!facts_.started) {
    offset_ = headEnd;
    return true;
  }
  const std::uint64_t tailStart = findCurrentTurn(fd, headEnd, size, decoder);
  skippedMiddle_ = tailStart > headEnd;
  midHugeLine_ = false;
  offset_ = foldLines(fd, tailStart, size, decoder, false);
  return true;
}

std::uint64_t EventLog::foldLines(int fd, std::uint64_t from, std::uint64_t to, EventDecoder& decoder,
                                  bool stopAtPrompt) {
  std::string buffer;  // the bytes from lineStart to readPos, with room for the parser's padding after them
  std::uint64_t lineStart = from;
  std::uint64_t readPos = from;
  while (readPos < to) {
    const std::size_t old = buffer.size();
    const std::size_t want = static_cast<std::size_t>(std::min(chunkBytes, to - readPos));
    buffer.reserve(old + want + simdjson::SIMDJSON_PADDING);
    buffer.resize(old + want);
    const ssize_t got = ::pread(fd, buffer.data() + old, want, static_cast<off_t>(readPos));
    if (got <= 0) {
      buffer.resize(old);
      break;
    }
    buffer.resize(old + static_cast<std::size_t>(got));
    readPos += static_cast<std::uint64_t>(got);
    bytesRead_ += static_cast<std::uint64_t>(got);

    std::size_t consumed = 0;
    for (std::size_t at = old; at < buffer.size();) {
      const void* found = std::memchr(buffer.data() + at, '\n', buffer.size() - at);
      if (found == nullptr) break;
      const std::size_t newline = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.data());
      if (!midHugeLine_) foldLine(std::string_view(buffer).substr(consumed, newline - consumed), lineStart, decoder, true);
      midHugeLine_ = false;
      lineStart += newline + 1 - consumed;
      consumed = newline + 1;
      at = consumed;
      if (stopAtPrompt && facts_.firstPrompt) {
        keepMark(std::string_view(buffer).substr(0, consumed), lineStart);
        return lineStart;
      }
    }
    keepMark(std::string_view(buffer).substr(0, consumed), lineStart);
    buffer.erase(0, consumed);
    if (buffer.size() > limits_.maxLineBytes) {
      // Too long to be worth holding: skip to its end, wherever that is.
      midHugeLine_ = true;
      lineStart += buffer.size();
      buffer.clear();
    }
  }
  return lineStart;
}

void EventLog::foldLine(std::string_view line, std::uint64_t start, EventDecoder& decoder, bool padded) {
  const auto event = padded ? decoder.decodePadded(line) : decoder.decode(line);
  if (start == 0 && (!event || event->kind != EventKind::sessionStart || event->fromSubAgent)) {
    // Not a session's log: only a file whose first line is `session.start` is one.
    facts_.started = false;
    facts_.events = 1;
    return;
  }
  if (event) foldEvent(facts_, *event, start + 1);
}

std::uint64_t EventLog::findCurrentTurn(int fd, std::uint64_t floor, std::uint64_t end, EventDecoder& decoder) {
  const std::uint64_t lower = end - floor > limits_.tailBytes ? end - limits_.tailBytes : floor;
  std::uint64_t lineEnd = end;  // the "\n" that ends the line being looked at, or the end
  std::uint64_t earliest = end;
  const auto isPrompt = [&](std::uint64_t start, std::uint64_t stop) {
    if (stop <= start || stop - start > limits_.maxLineBytes) return false;
    if (readAt(fd, start, std::min(typePeekBytes, stop - start)).find("\"user.message\"") == std::string::npos) {
      return false;
    }
    const auto event = decoder.decode(readAt(fd, start, stop - start));
    bytesRead_ += stop - start;
    return event && event->kind == EventKind::userMessage && !event->fromSubAgent;
  };
  for (std::uint64_t pos = end; pos > lower;) {
    const std::uint64_t blockStart = pos - lower > chunkBytes ? pos - chunkBytes : lower;
    const std::string block = readAt(fd, blockStart, pos - blockStart);
    bytesRead_ += block.size();
    for (std::size_t i = block.size(); i-- > 0;) {
      if (block[i] != '\n') continue;
      const std::uint64_t newline = blockStart + i;
      // The last line, still being written, has no "\n" and never decodes as a whole object.
      if (isPrompt(newline + 1, lineEnd)) return newline + 1;
      earliest = newline + 1;
      lineEnd = newline;
    }
    pos = blockStart;
  }
  // Within the budget down to the floor (a line start): everything from there is the tail.
  if (lower == floor) return floor;
  return earliest;
}

std::string EventLog::tailMark(int fd, std::uint64_t end) {
  if (end == 0) return {};
  const std::uint64_t start = end > markBytes ? end - markBytes : 0;
  return readAt(fd, start, end - start);
}

}  // namespace brellan::companion
