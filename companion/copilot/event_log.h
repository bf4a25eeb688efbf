#pragma once
// Follows one session's events.jsonl: reads only what was appended since the last read, and reads
// again when the file was replaced, shrank or was rewritten in place. The first read of a long log
// reads its start (up to the first prompt) and its current turn at the end, not the middle; growth
// longer than a long log is read the same way from where the last read ended.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "companion/copilot/event_decoder.h"
#include "companion/copilot/session_facts.h"

namespace brellan::companion {

// Sizes that decide how a log is read; the defaults suit real logs, tests make them small.
struct LogReadLimits {
  std::uint64_t longLogBytes = 8u << 20;     // a first read of a longer log skips its middle
  std::uint64_t headBytes = 2u << 20;        // searched from the start for the first prompt
  std::uint64_t tailBytes = 16u << 20;       // searched back from the end for the current turn
  std::uint64_t maxLineBytes = 64ull << 20;  // a longer line is skipped
};

class EventLog {
 public:
  explicit EventLog(LogReadLimits limits = {}) : limits_(limits) {}

  // Brings the facts up to date with the file. False when the file cannot be opened or read (the
  // facts then stay as they were).
  bool update(const std::filesystem::path& file, EventDecoder& decoder);
  // The same for the file of that name in an open folder.
  bool update(int folder, const char* name, EventDecoder& decoder);

  const SessionFacts& facts() const { return facts_; }
  // The first read skipped part of the log, so a context change there was not seen.
  bool skippedMiddle() const { return skippedMiddle_; }
  std::uint64_t bytesRead() const { return bytesRead_; }

 private:
  void restart();
  bool readFirst(int fd, std::uint64_t size, EventDecoder& decoder);
  // Growth longer than a long log since the last read.
  void readLongGrowth(int fd, std::uint64_t size, EventDecoder& decoder);
  std::uint64_t foldLines(int fd, std::uint64_t from, std::uint64_t to, EventDecoder& decoder, bool stopAtPrompt);
  std::uint64_t findCurrentTurn(int fd, std::uint64_t floor, std::uint64_t end, EventDecoder& decoder);
  // `padded`: the parser's padding of readable bytes follows the line in memory.
  void foldLine(std::string_view line, std::uint64_t start, EventDecoder& decoder, bool padded);
  std::string tailMark(int fd, std::uint64_t end);
  // Brings the mark up to `end` from the bytes just folded, which end there.
  void keepMark(std::string_view folded, std::uint64_t end);

  LogReadLimits limits_;
  SessionFacts facts_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  bool opened_ = false;
  std::uint64_t offset_ = 0;  // just after the last complete line folded in
  std::string mark_;          // the bytes before offset_, to tell a rewrite in place
  std::uint64_t markEnd_ = 0;  // where the bytes of mark_ end in the file
  bool skippedMiddle_ = false;
  bool midHugeLine_ = false;  // reading resumes inside a line being skipped
  std::uint64_t bytesRead_ = 0;
};

}  // namespace brellan::companion
