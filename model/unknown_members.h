#pragma once
// The members of a JSON object that the widget does not know, kept as their compact JSON text and
// written back unread, so that a write-back keeps the companion app's data. The text is never parsed
// into values (a megabyte of nested "{}" would take a gigabyte as values) and is shared, not copied,
// between the copies of a record.

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace brellan {

class UnknownMembers {
 public:
  UnknownMembers() = default;
  // From the members' text as they appear between the braces: `"a":1,"b":[{}]`; empty for none.
  explicit UnknownMembers(std::string text);
  // From a JSON object, for tools and tests that make records by hand. Its keys must not be those of
  // the record's own fields.
  static UnknownMembers fromObject(const nlohmann::json& object);

  std::string_view text() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  bool empty() const { return text().empty(); }
  // Parsed back into an object, for tests.
  nlohmann::json toObject() const;

  friend bool operator==(const UnknownMembers& a, const UnknownMembers& b) { return a.text() == b.text(); }

 private:
  std::shared_ptr<const std::string> text_;
};

// The members left in an object that parseStrictJSON kept as text (each value a JSON string holding
// the value's text), in key order.
UnknownMembers membersKeptAsText(const nlohmann::json::object_t& object);

// `object` (a compact JSON object's text) with the members added before its closing brace.
std::string withMembers(std::string object, const UnknownMembers& members);

}  // namespace brellan
