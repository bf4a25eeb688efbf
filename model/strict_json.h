#pragma once
// The one JSON reader behind both file formats: parses a whole text into a value, all or nothing.

#include <nlohmann/json.hpp>

#include "model/json_limits.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace brellan {

// Absent when the text is not exactly one JSON value, or when it
//  - starts with a UTF-8 byte-order mark or holds invalid UTF-8,
//  - has anything but whitespace after the value, or a NUL byte anywhere,
//  - nests deeper than maxJSONNestingDepth (stops at the first bracket too many),
//  - is longer than maxJSONDocumentBytes,
//  - has a number that does not fit a double (1e400),
//  - repeats a key within one object (anywhere in the text): a duplicate has no single meaning,
//    and rejecting it means a write-back can never give the file a different one.
std::optional<nlohmann::json> parseStrictJSON(std::string_view text);

// One step from a value to a value inside it: a member's key, or absent for an element of an array.
using JSONStep = std::optional<std::string_view>;
// Says of the value about to be read at `path` (the steps from the top-level value to it) whether it
// is kept as its compact JSON text instead of being built: it then lands in the result as a JSON
// string holding that text. The same rules apply inside it (duplicates, depth, numbers); numbers keep
// the form they were written in. For values that are only ever written back, never read.
using KeepsAsText = std::function<bool(std::span<const JSONStep> path)>;
std::optional<nlohmann::json> parseStrictJSON(std::string_view text, const KeepsAsText* keepsAsText);

// Compact text of a value, or absent when it cannot be written (a string that is not valid UTF-8)
// or would be longer than maxBytes. The shared files keep the read limit, so that nothing is
// written that could not be read; printing to stdout has no such reader.
std::optional<std::string> writeCompactJSON(const nlohmann::json& value, std::size_t maxBytes = maxJSONDocumentBytes);

}  // namespace brellan
