#pragma once
// Why a text is refused: the JSON path of the value at fault, the byte where it starts and a short
// reason, for the people who write the files (brellan-widget check, render --entry). The readers
// themselves only ever say yes or no; these are worked out again on the failure path alone.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brellan {

struct JSONPathStep {
  std::string key;        // an object's member
  std::size_t index = 0;  // an array's element, when isIndex
  bool isIndex = false;
};
using JSONPath = std::vector<JSONPathStep>;

struct JSONRefusal {
  JSONPath path;
  std::size_t offset = 0;  // byte offset in the text
  std::string reason;      // "expected an integer, found a string"
};

// sessions[1].done; "(top level)" for the empty path.
std::string pathText(const JSONPath& path);
// "sessions[1].done: expected an integer, found a string (at byte 57)".
std::string describeRefusal(const JSONRefusal& refusal);

// "a string", "an integer", "null"...: the kind of a value, as a reason names it.
std::string kindOf(const nlohmann::json& value);

// The first reason parseStrictJSON refuses `text` (its syntax, size, depth and duplicate-key
// rules); absent when it accepts the text.
std::optional<JSONRefusal> explainStrictJSONRefusal(std::string_view text);

// Where the value at `path` starts in `text`, a text parseStrictJSON accepts; for a path that is
// not there, where its deepest ancestor that is starts.
std::size_t offsetOfPath(std::string_view text, const JSONPath& path);

// A refusal of a value found by reading `text`: at `path`, for `reason`. A missing member is shown
// at its own path, with the offset of the object it is missing from.
JSONRefusal refusalAt(std::string_view text, JSONPath path, std::string reason);

}  // namespace brellan
