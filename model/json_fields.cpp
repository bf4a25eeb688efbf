#include "model/json_fields.h"

#include <cmath>
#include <limits>
#include <utility>

namespace brellan::json_fields {
namespace {

using json = nlohmann::json;

std::optional<json> take(json::object_t& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  json value = std::move(found->second);
  object.erase(found);
  return value;
}

}  // namespace

bool takeString(json::object_t& object, const char* key, std::string& out) {
  auto value = take(object, key);
  if (!value || !value->is_string()) return false;
  out = std::move(value->get_ref<std::string&>());
  return true;
}

bool takeDate(json::object_t& object, const char* key, foundation::Date& out) {
  const auto value = take(object, key);
  if (!value || !value->is_number()) return false;
  const double seconds = value->get<double>();
  if (!std::isfinite(seconds)) return false;
  out = foundation::Date{seconds};
  return true;
}

bool takeInt64(json::object_t& object, const char* key, std::int64_t& out) {
  const auto value = take(object, key);
  if (!value) return false;
  if (value->is_number_unsigned()) {
    const auto number = value->get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(number);
    return true;
  }
  if (value->is_number_integer()) {
    out = value->get<std::int64_t>();
    return true;
  }
  return false;
}

bool takeOptionalString(json::object_t& object, const char* key, std::optional<std::string>& out) {
  auto value = take(object, key);
  out.reset();
  if (!value || value->is_null()) return true;
  if (!value->is_string()) return false;
  out = std::move(value->get_ref<std::string&>());
  return true;
}

bool takeOptionalBool(json::object_t& object, const char* key, std::optional<bool>& out) {
  const auto value = take(object, key);
  out.reset();
  if (!value || value->is_null()) return true;
  if (!value->is_boolean()) return false;
  out = value->get<bool>();
  return true;
}

std::optional<json> dateValue(foundation::Date date) {
  // The library would write a non-finite double as null, which no reader accepts as a date.
  if (!std::isfinite(date.secondsSinceReferenceDate)) return std::nullopt;
  return json(date.secondsSinceReferenceDate);
}

}  // namespace brellan::json_fields
