#pragma once
// Taking the known fields out of a parsed JSON object, with the type rules both formats share.
// Each taker removes its key, so what is left of the object afterwards is its unknown keys.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/date.h"

namespace brellan::json_fields {

// Each taker that returns false says why in `why` when given one ("missing",
// "expected an integer, found a string").

// Required fields: false when the key is missing, null or of another type.
bool takeString(nlohmann::json::object_t& object, const char* key, std::string& out, std::string* why = nullptr);
bool takeDate(nlohmann::json::object_t& object, const char* key, foundation::Date& out, std::string* why = nullptr);
// An integer number in the signed 64-bit range; a fraction or exponent form is refused.
bool takeInt64(nlohmann::json::object_t& object, const char* key, std::int64_t& out, std::string* why = nullptr);

// Optional fields: absent or null leave `out` absent; false for a non-null value of another type.
bool takeOptionalString(nlohmann::json::object_t& object, const char* key, std::optional<std::string>& out,
                        std::string* why = nullptr);
bool takeOptionalBool(nlohmann::json::object_t& object, const char* key, std::optional<bool>& out,
                      std::string* why = nullptr);

// Takes fields of one object in turn and remembers the first that failed, for a refusal's path.
class FieldTaker {
 public:
  explicit FieldTaker(nlohmann::json::object_t& object) : object_(object) {}
  bool string(const char* key, std::string& out) { return note(key, takeString(object_, key, out, &why_)); }
  bool date(const char* key, foundation::Date& out) { return note(key, takeDate(object_, key, out, &why_)); }
  bool int64(const char* key, std::int64_t& out) { return note(key, takeInt64(object_, key, out, &why_)); }
  bool optionalString(const char* key, std::optional<std::string>& out) {
    return note(key, takeOptionalString(object_, key, out, &why_));
  }
  bool optionalBool(const char* key, std::optional<bool>& out) {
    return note(key, takeOptionalBool(object_, key, out, &why_));
  }
  const char* failedKey() const { return failedKey_; }
  const std::string& why() const { return why_; }

 private:
  bool note(const char* key, bool taken) {
    if (!taken && failedKey_ == nullptr) failedKey_ = key;
    return taken;
  }
  nlohmann::json::object_t& object_;
  const char* failedKey_ = nullptr;
  std::string why_;
};

// The value of a date, or absent when it cannot be written as a JSON number (not finite).
std::optional<nlohmann::json> dateValue(foundation::Date date);

}  // namespace brellan::json_fields
