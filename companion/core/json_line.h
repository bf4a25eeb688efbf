#pragma once
// Reading fields of one JSON line of an agent's file. Any field may be missing or of another type
// (the formats are undocumented and change): such a field reads as empty, never as a failure.

#include <simdjson.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brellan::companion {

using JsonValue = simdjson::dom::element;

// The value at `key` of an object; absent when the value is not an object or has no such key.
inline std::optional<JsonValue> member(const JsonValue& object, std::string_view key) {
  JsonValue value;
  if (object.at_key(key).get(value) != simdjson::SUCCESS) return std::nullopt;
  return value;
}

inline std::optional<JsonValue> member(const std::optional<JsonValue>& object, std::string_view key) {
  return object ? member(*object, key) : std::nullopt;
}

// The string at `key`, cut to `maxBytes` on a character boundary; empty when it is not a string.
std::string stringAt(const std::optional<JsonValue>& object, std::string_view key, std::size_t maxBytes = 64 * 1024);
std::string_view stringViewAt(const std::optional<JsonValue>& object, std::string_view key);
bool flagAt(const std::optional<JsonValue>& object, std::string_view key);
// A whole number, written as a number or as a string of digits.
std::optional<std::int64_t> integerAt(const std::optional<JsonValue>& object, std::string_view key);
std::optional<double> numberAt(const std::optional<JsonValue>& object, std::string_view key);

// Parses lines with one parser, whose buffers a huge line does not leave large for good.
class JsonLineParser {
 public:
  // Hands the line's value to `use`, which must keep nothing of it; false when the line is not JSON.
  template <class Use>
  bool parse(std::string_view line, Use&& use) {
    simdjson::dom::parser* parser = &parser_;
    std::optional<simdjson::dom::parser> ownParser;
    if (line.size() > keptCapacity) parser = &ownParser.emplace();
    JsonValue root;
    if (parser->parse(line.data(), line.size(), true).get(root) != simdjson::SUCCESS) return false;
    use(root);
    return true;
  }

 private:
  static constexpr std::size_t keptCapacity = 256u << 10;
  simdjson::dom::parser parser_;
};

}  // namespace brellan::companion
