#pragma once
// The snapshot file's JSON text. The format is described in docs/file-formats.md.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "model/json_limits.h"
#include "model/json_refusal.h"
#include "model/widget_snapshot.h"

namespace brellan {

// The whole record or nothing: see strict_json.h for the text rules and the file format for the keys.
// Unknown keys, at the top and in each session, land in the records' `extra` as their text. On a
// refusal, `refusal` (when given) receives the first reason, with its path and byte offset.
// Read with simdjson On-Demand (on_demand_json.h).
std::optional<WidgetSnapshot> decodeSnapshot(std::string_view text, JSONRefusal* refusal = nullptr);
// The same, reading the text in place when the string's buffer has room after it for simdjson's
// padding, as the bytes of foundation::readWholeFile have: a copy of a large file spared.
std::optional<WidgetSnapshot> decodeSnapshot(const std::string& text, JSONRefusal* refusal = nullptr);

// The same reader on nlohmann/json's SAX parser: the reference the tests hold the fast one to, and
// the one that works out a refusal's reason.
std::optional<WidgetSnapshot> referenceDecodeSnapshot(std::string_view text, JSONRefusal* refusal = nullptr);

// Compact JSON; optional fields only when present, unknown keys written back as they were read.
// Absent when a string is not valid UTF-8, a date is not finite, or the text would be longer than maxBytes (by default the read limit of json_limits.h).
std::optional<std::string> encodeSnapshot(const WidgetSnapshot& snapshot, std::size_t maxBytes = maxJSONDocumentBytes);

}  // namespace brellan
