#pragma once
// The properties bound to each file format, shared by the fuzzers and the corpus test: the widget's
// reader (simdjson On-Demand) and the reference reader (nlohmann/json) accept the same texts and make
// the same records, unknown members byte for byte; and each keeps the round trip.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

#include "fuzz/round_trip_property.h"
#include "model/actions_json.h"
#include "model/snapshot_json.h"

namespace brellan::fuzz {

// The text in a string with room after it for simdjson's padding, so that it is read in place, and
// bytes there that would change a number, a string or the nesting if they were taken for the text.
inline std::string withBytesAfter(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  bytes.assign(text);
  for (std::size_t i = 0; i < simdjson::SIMDJSON_PADDING; ++i) bytes.push_back("9e\"\\}]1,"[i % 8]);
  bytes.resize(text.size());
  return bytes;
}

inline bool sameSnapshotMembers(const WidgetSnapshot& a, const WidgetSnapshot& b) {
  if (a.extra != b.extra || a.sessions.size() != b.sessions.size()) return false;
  for (std::size_t i = 0; i < a.sessions.size(); ++i) {
    if (a.sessions[i].extra != b.sessions[i].extra) return false;
  }
  return true;
}

inline bool sameActionsMembers(const WidgetActions& a, const WidgetActions& b) { return a.extra == b.extra; }

// Absent when both readers give the same verdict and, on acceptance, equal records.
template <class Record, class Same>
std::optional<std::string> disagreement(const std::optional<Record>& widget, const std::optional<Record>& reference,
                                        Same sameMembers) {
  if (widget.has_value() != reference.has_value()) {
    return widget ? "the widget's reader accepts a text the reference refuses"
                  : "the widget's reader refuses a text the reference accepts";
  }
  if (widget && (!(*widget == *reference) || !sameMembers(*widget, *reference))) {
    return "the readers make different records";
  }
  return std::nullopt;
}

inline std::optional<std::string> snapshotViolation(std::string_view text) {
  const auto reference = referenceDecodeSnapshot(text);
  if (auto differ = disagreement(decodeSnapshot(text), reference, sameSnapshotMembers)) return differ;
  if (auto differ = disagreement(decodeSnapshot(withBytesAfter(text)), reference, sameSnapshotMembers)) {
    return "read in place: " + *differ;
  }
  const auto encode = [](const WidgetSnapshot& s) { return encodeSnapshot(s); };
  if (auto broken = roundTripViolation<WidgetSnapshot>(text, [](std::string_view t) { return decodeSnapshot(t); },
                                                        encode, sameSnapshotMembers)) {
    return broken;
  }
  return roundTripViolation<WidgetSnapshot>(text, [](std::string_view t) { return referenceDecodeSnapshot(t); },
                                            encode, sameSnapshotMembers);
}

inline std::optional<std::string> actionsViolation(std::string_view text) {
  if (auto differ = disagreement(decodeActions(text), referenceDecodeActions(text), sameActionsMembers)) {
    return differ;
  }
  const auto encode = [](const WidgetActions& a) { return encodeActions(a); };
  if (auto broken = roundTripViolation<WidgetActions>(text, [](std::string_view t) { return decodeActions(t); },
                                                       encode, sameActionsMembers)) {
    return broken;
  }
  return roundTripViolation<WidgetActions>(text, [](std::string_view t) { return referenceDecodeActions(t); },
                                           encode, sameActionsMembers);
}

}  // namespace brellan::fuzz
