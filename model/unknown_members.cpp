/*
 * Carries unknown members through a record as one piece of text, cut from and spliced back between
 * an object's braces.
 */
#include "model/unknown_members.h"

#include <utility>

namespace brellan {

UnknownMembers::UnknownMembers(std::string text)
    : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}

UnknownMembers UnknownMembers::fromObject(const nlohmann::json& object) {
  const std::string text = object.dump();
  return UnknownMembers(text.size() > 2 ? text.substr(1, text.size() - 2) : std::string());
}

nlohmann::json UnknownMembers::toObject() const {
  return nlohmann::json::parse("{" + std::string(text()) + "}");
}

UnknownMembers membersKeptAsText(const nlohmann::json::object_t& object) {
  std::string text;
  for (const auto& [key, value] : object) {
    if (!text.empty()) text += ',';
    text += nlohmann::json(key).dump();
    text += ':';
    // The string already is JSON text, so it goes in unquoted: key a holding the string [1] gives
    // "a":[1].
    text += value.get_ref<const std::string&>();
  }
  return UnknownMembers(std::move(text));
}

std::string withMembers(std::string object, const UnknownMembers& members) {
  if (members.empty()) return object;
  object.pop_back();  // the closing brace
  // An empty object is down to its opening brace, size 1, and takes no comma: {} with "a":1 gives
  // {"a":1}.
  if (object.size() > 1) object += ',';
  object += members.text();
  object += '}';
  return object;
}

}  // namespace brellan
