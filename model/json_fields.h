#pragma once
// Taking the known fields out of a parsed JSON object, with the type rules both formats share.
// Each taker removes its key, so what is left of the object afterwards is its unknown keys.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/date.h"

namespace brellan::json_fields {

// Required fields: false when the key is missing, null or of another type.
bool takeString(nlohmann::json::object_t& object, const char* key, std::string& out);
bool takeDate(nlohmann::json::object_t& object, const char* key, foundation::Date& out);
// An integer number in the signed 64-bit range; a fraction or exponent form is refused.
bool takeInt64(nlohmann::json::object_t& object, const char* key, std::int64_t& out);

// Optional fields: absent or null leave `out` absent; false for a non-null value of another type.
bool takeOptionalString(nlohmann::json::object_t& object, const char* key, std::optional<std::string>& out);
bool takeOptionalBool(nlohmann::json::object_t& object, const char* key, std::optional<bool>& out);

// The value of a date, or absent when it cannot be written as a JSON number (not finite).
std::optional<nlohmann::json> dateValue(foundation::Date date);

}  // namespace brellan::json_fields
