#pragma once
// The event log's timestamps ("2026-06-24T10:15:30.123Z") as snapshot dates.

#include <optional>
#include <string_view>

#include "platform/foundation/date.h"

namespace brellan::companion {

// Seconds since 2001-01-01 UTC. Accepts ISO 8601 date-times with an optional fraction and a "Z" or
// "+hh:mm"/"-hh:mm" offset; absent for anything else.
std::optional<foundation::Date> parseTimestamp(std::string_view text);

}  // namespace brellan::companion
