#pragma once
// Decodes one line of the event log with simdjson's On-Demand parser, which skips what it does not
// need without building it (lines of tool output run to megabytes).

#include <simdjson.h>

#include <optional>
#include <string>

#include "companion/log_event.h"

namespace brellan::companion {

// Longer texts are cut before cleaning: no snapshot text needs more.
inline constexpr std::size_t maxKeptTextBytes = 4096;

class EventDecoder {
 public:
  // `line` is one line without its "\n". Absent when it is not a JSON object with a string "type";
  // unknown types and keys are no failure (kind `other`).
  std::optional<LogEvent> decode(std::string_view line);

 private:
  simdjson::ondemand::parser parser_;
  std::string padded_;  // the line with simdjson's padding after it
};

}  // namespace brellan::companion
