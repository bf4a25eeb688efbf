#include "model/actions_json.h"

#include <utility>

#include "model/strict_json.h"

namespace brellan {
namespace {

using json = nlohmann::json;

// Only the list and its ids are built; unknown keys, and whatever lies inside a value that cannot be
// an id, are kept as text.
bool keepsAsText(std::span<const JSONStep> path) {
  switch (path.size()) {
    case 0: return false;
    case 1: return path[0] != "togglePin";
    case 2: return path[0] != "togglePin";
    default: return true;
  }
}

}  // namespace

std::optional<WidgetActions> decodeActions(std::string_view text) {
  static const KeepsAsText keeps = keepsAsText;
  auto parsed = parseStrictJSON(text, &keeps);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto& object = parsed->get_ref<json::object_t&>();
  const auto list = object.find("togglePin");
  if (list == object.end() || !list->second.is_array()) return std::nullopt;

  WidgetActions actions;
  auto& elements = list->second.get_ref<json::array_t&>();
  actions.togglePin.reserve(elements.size());
  for (json& element : elements) {
    if (!element.is_string()) return std::nullopt;
    actions.togglePin.push_back(std::move(element.get_ref<std::string&>()));
  }
  object.erase(list);
  actions.extra = membersKeptAsText(object);
  return actions;
}

std::optional<std::string> encodeActions(const WidgetActions& actions) {
  json object = json::object();
  object["togglePin"] = actions.togglePin;
  auto text = writeCompactJSON(object, maxJSONDocumentBytes);
  if (!text) return std::nullopt;
  std::string whole = withMembers(std::move(*text), actions.extra);
  if (whole.size() > maxJSONDocumentBytes) return std::nullopt;
  return whole;
}

}  // namespace brellan
