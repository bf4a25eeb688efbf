#pragma once
// Decodes one line of the event log with simdjson's On-Demand parser, which skips what it does not
// need without building it (lines of tool output run to megabytes).

#include <simdjson.h>

#include <optional>
#include <string>

#include "companion/copilot/log_event.h"

namespace brellan::companion {

// Longer texts are cut before cleaning: no snapshot text needs more.
inline constexpr std::size_t maxKeptTextBytes = 4096;

class EventDecoder {
 public:
  // `line` is one line without its "\n". Absent when it is not a JSON object with a string "type";
  // unknown types and keys are no failure (kind `other`).
  std::optional<LogEvent> decode(std::string_view line);
  // The same for a line followed in memory by at least simdjson's padding of readable bytes
  // (whatever they hold): parsed where it lies, without a copy.
  std::optional<LogEvent> decodePadded(std::string_view line);

 private:
  std::optional<LogEvent> parse(const char* bytes, std::size_t length, std::size_t capacity);

  simdjson::ondemand::parser parser_;
  std::string padded_;  // the line with simdjson's padding after it
};

}  // namespace brellan::companion
