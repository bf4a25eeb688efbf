/*
 * Turns the record of pin presses into JSON text and back. Decoding takes its answer from the
 * On-Demand reader; the slower reader below runs after a failure, when the caller wants a reason.
 * Unknown members travel as raw text beside the list of ids and are joined to it again on
 * encoding, so they survive a read and a write.
 */
#include "model/actions_json.h"

#include <utility>

#include "model/json_refusal.h"
#include "model/on_demand_json.h"
#include "model/strict_json.h"

namespace brellan {
namespace {

using json = nlohmann::json;

// Only the list and its ids are built; unknown keys, and whatever lies inside a value that cannot be
// an id, are kept as text.
bool keepsAsText(std::span<const JSONStep> path) {
  // In {"togglePin":["a",{"b":1}],"c":[2]} the list, "a" and the inner object are built, so that a
  // wrong element can be named by its type. The 1, three steps down, and the whole of "c" stay
  // text.
  switch (path.size()) {
    case 0: return false;
    case 1: return path[0] != "togglePin";
    case 2: return path[0] != "togglePin";
    default: return true;
  }
}

}  // namespace

std::optional<WidgetActions> decodeActions(std::string_view text, JSONRefusal* refusal) {
  auto actions = onDemandDecodeActions(text);
  // As for the snapshot: the reference reader works out the reason, on the failure path alone.
  if (!actions && refusal != nullptr && referenceDecodeActions(text, refusal)) *refusal = JSONRefusal{{}, 0, "refused"};
  return actions;
}

std::optional<WidgetActions> referenceDecodeActions(std::string_view text, JSONRefusal* refusal) {
  auto refuse = [text, refusal](JSONPath path, std::string reason) -> std::optional<WidgetActions> {
    if (refusal != nullptr) *refusal = refusalAt(text, std::move(path), std::move(reason));
    return std::nullopt;
  };
  static const KeepsAsText keeps = keepsAsText;
  auto parsed = parseStrictJSON(text, &keeps);
  if (!parsed) {
    if (refusal != nullptr) *refusal = explainStrictJSONRefusal(text).value_or(JSONRefusal{{}, 0, "refused"});
    return std::nullopt;
  }
  if (!parsed->is_object()) return refuse({}, "expected an object, found " + kindOf(*parsed));
  auto& object = parsed->get_ref<json::object_t&>();
  const auto list = object.find("togglePin");
  // The path names the absent key, while the offset falls back to the object that lacks it: byte 0
  // for {"a":1}.
  if (list == object.end()) return refuse({{"togglePin"}}, "missing");
  if (!list->second.is_array()) return refuse({{"togglePin"}}, "expected an array, found " + kindOf(list->second));

  WidgetActions actions;
  auto& elements = list->second.get_ref<json::array_t&>();
  actions.togglePin.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    json& element = elements[i];
    if (!element.is_string()) {
      return refuse({{"togglePin"}, {{}, i, true}}, "expected a string, found " + kindOf(element));
    }
    actions.togglePin.push_back(std::move(element.get_ref<std::string&>()));
  }
  // With the known key gone, what is left of the object is its unknown members.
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
  // The first limit covered the list alone; the extra members may take the whole beyond it.
  if (whole.size() > maxJSONDocumentBytes) return std::nullopt;
  return whole;
}

}  // namespace brellan
