#pragma once
// The actions file's JSON text. The format is described in docs/file-formats.md.

#include <optional>
#include <string>
#include <string_view>

#include "model/json_refusal.h"
#include "model/widget_actions.h"

namespace brellan {

// The whole record or nothing, with the same text rules as the snapshot (strict_json.h).
// "togglePin" is required and must be an array of strings; other keys land in `extra` as their text.
// On a refusal, `refusal` (when given) receives the first reason, with its path and byte offset.
// Read with simdjson On-Demand, like the snapshot (snapshot_json.h).
std::optional<WidgetActions> decodeActions(std::string_view text, JSONRefusal* refusal = nullptr);
// The reference reader on nlohmann/json's SAX parser.
std::optional<WidgetActions> referenceDecodeActions(std::string_view text, JSONRefusal* refusal = nullptr);

// Compact JSON with "togglePin" and the unknown keys as they were read.
// Absent when an id is not valid UTF-8 or the text would be longer than the read limit (json_limits.h).
std::optional<std::string> encodeActions(const WidgetActions& actions);

}  // namespace brellan
