#pragma once
// The round-trip property bound to each file format, shared by the fuzzers and the corpus test.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/round_trip_property.h"
#include "model/actions_json.h"
#include "model/snapshot_json.h"

namespace brellan::fuzz {

inline std::optional<std::string> snapshotRoundTripViolation(std::string_view text) {
  return roundTripViolation<WidgetSnapshot>(
      text, [](std::string_view t) { return decodeSnapshot(t); },
      [](const WidgetSnapshot& s) { return encodeSnapshot(s); },
      [](const WidgetSnapshot& a, const WidgetSnapshot& b) {
        if (a.extra != b.extra || a.sessions.size() != b.sessions.size()) return false;
        for (std::size_t i = 0; i < a.sessions.size(); ++i) {
          if (a.sessions[i].extra != b.sessions[i].extra) return false;
        }
        return true;
      });
}

inline std::optional<std::string> actionsRoundTripViolation(std::string_view text) {
  return roundTripViolation<WidgetActions>(
      text, [](std::string_view t) { return decodeActions(t); },
      [](const WidgetActions& a) { return encodeActions(a); },
      [](const WidgetActions& a, const WidgetActions& b) { return a.extra == b.extra; });
}

}  // namespace brellan::fuzz
