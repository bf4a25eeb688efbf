#include "model/actions_json.h"

#include <utility>

#include "model/strict_json.h"

namespace brellan {

using json = nlohmann::json;

std::optional<WidgetActions> decodeActions(std::string_view text) {
  auto parsed = parseStrictJSON(text);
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
  actions.extra = std::move(*parsed);
  return actions;
}

std::optional<std::string> encodeActions(const WidgetActions& actions) {
  if (!actions.extra.is_object()) return std::nullopt;
  json object = actions.extra;
  object["togglePin"] = actions.togglePin;
  return writeCompactJSON(object);
}

}  // namespace brellan
