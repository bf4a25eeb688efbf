/*
 * Moves known members out of a parsed object one at a time, checks their types and hands them over
 * as C++ values, with a reason in words when one does not fit. A key is erased before its value is
 * checked, so it is gone from the object after a refusal too.
 */
#include "model/json_fields.h"

#include <cmath>
#include <limits>
#include <utility>

#include "model/json_refusal.h"

namespace brellan::json_fields {
namespace {

using json = nlohmann::json;

// Absent means that the key is missing; a JSON null comes back as a value, which lets the takers
// tell the two apart.
std::optional<json> take(json::object_t& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  json value = std::move(found->second);
  object.erase(found);
  return value;
}

// Returns false in both cases, so that a taker can report and fail in one statement.
bool refuse(std::string* why, const std::optional<json>& value, const char* expected) {
  if (why != nullptr) *why = value ? std::string("expected ") + expected + ", found " + kindOf(*value) : "missing";
  return false;
}

}  // namespace

bool takeString(json::object_t& object, const char* key, std::string& out, std::string* why) {
  auto value = take(object, key);
  if (!value || !value->is_string()) return refuse(why, value, "a string");
  out = std::move(value->get_ref<std::string&>());
  return true;
}

bool takeDate(json::object_t& object, const char* key, foundation::Date& out, std::string* why) {
  const auto value = take(object, key);
  // Integers count as numbers here: 12 is read as 12.0 seconds.
  if (!value || !value->is_number()) return refuse(why, value, "a number of seconds");
  const double seconds = value->get<double>();
  if (!std::isfinite(seconds)) return refuse(why, value, "a finite number of seconds");
  out = foundation::Date{seconds};
  return true;
}

bool takeInt64(json::object_t& object, const char* key, std::int64_t& out, std::string* why) {
  const auto value = take(object, key);
  if (!value) return refuse(why, value, "an integer");
  // This test must come first, because is_number_integer is also true for unsigned values, the
  // form the library's parser gives to non-negative integers. 9223372036854775807 passes; one more
  // is refused here, where a plain conversion would turn it negative.
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      if (why != nullptr) *why = "an integer beyond the signed 64-bit range";
      return false;
    }
    out = static_cast<std::int64_t>(number);
    return true;
  }
  if (value->is_number_integer()) {
    out = value->get<std::int64_t>();
    return true;
  }
  return refuse(why, value, "an integer");
}

bool takeOptionalString(json::object_t& object, const char* key, std::optional<std::string>& out, std::string* why) {
  auto value = take(object, key);
  // Cleared before the checks, so an earlier value does not survive a null, a missing key or a
  // refusal. The required takers leave `out` untouched when they fail.
  out.reset();
  if (!value || value->is_null()) return true;
  if (!value->is_string()) return refuse(why, value, "a string or null");
  out = std::move(value->get_ref<std::string&>());
  return true;
}

bool takeOptionalBool(json::object_t& object, const char* key, std::optional<bool>& out, std::string* why) {
  const auto value = take(object, key);
  out.reset();
  if (!value || value->is_null()) return true;
  if (!value->is_boolean()) return refuse(why, value, "true, false or null");
  out = value->get<bool>();
  return true;
}

std::optional<json> dateValue(foundation::Date date) {
  // The library would write a non-finite double as null, which no reader accepts as a date.
  if (!std::isfinite(date.secondsSinceReferenceDate)) return std::nullopt;
  return json(date.secondsSinceReferenceDate);
}

}  // namespace brellan::json_fields
