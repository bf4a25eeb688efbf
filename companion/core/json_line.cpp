/*
 * Reads typed fields out of a parsed JSON object, looking them up through member(), so that a
 * missing object, a missing key and a value of the wrong type end in the same empty result.
 */
#include "companion/core/json_line.h"

#include <charconv>

#include "companion/core/untrusted_text.h"

namespace brellan::companion {
// The view points into the parser's own buffers: it must not be used once that parser parses again
// or is destroyed. stringAt() copies.
std::string_view stringViewAt(const std::optional<JsonValue>& object, std::string_view key) {
  const auto value = member(object, key);
  std::string_view text;
  if (!value || value->get_string().get(text) != simdjson::SUCCESS) return {};
  return text;
}

std::string stringAt(const std::optional<JsonValue>& object, std::string_view key, std::size_t maxBytes) {
  return std::string(leadingBytes(stringViewAt(object, key), maxBytes));
}

// Only a JSON true counts; the string "true" and the number 1 read as false.
bool flagAt(const std::optional<JsonValue>& object, std::string_view key) {
  const auto value = member(object, key);
  bool flag = false;
  return value && value->get_bool().get(flag) == simdjson::SUCCESS && flag;
}

std::optional<std::int64_t> integerAt(const std::optional<JsonValue>& object, std::string_view key) {
  const auto value = member(object, key);
  if (!value) return std::nullopt;
  std::int64_t number = 0;
  if (value->get_int64().get(number) == simdjson::SUCCESS) return number;
  std::uint64_t unsignedNumber = 0;
  if (value->get_uint64().get(unsignedNumber) == simdjson::SUCCESS) return static_cast<std::int64_t>(unsignedNumber >> 1);
  std::string_view text;
  if (value->get_string().get(text) != simdjson::SUCCESS || text.empty()) return std::nullopt;
  // The whole text must be used up: "42" and "-7" are read, while "42x", "+7" and a number outside
  // the int64 range are absent.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return number;
}

std::optional<double> numberAt(const std::optional<JsonValue>& object, std::string_view key) {
  const auto value = member(object, key);
  double number = 0;
  // A JSON integer converts too, so 3 reads as 3.0; a string of digits does not.
  if (!value || value->get_double().get(number) != simdjson::SUCCESS) return std::nullopt;
  return number;
}

}  // namespace brellan::companion
