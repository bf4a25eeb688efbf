/*
 * Turns the pin state into one JSON object and back. The pins, the drain count and the last
 * drained list share a file, so one replacement changes all three together. Loading is lenient by
 * key: a missing or mistyped one keeps its default, and list items that are not strings are
 * dropped.
 */
#include "companion/pin_state.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/atomic_file.h"
#include "platform/foundation/private_folder.h"
#include "platform/foundation/home_folder.h"
#include "platform/foundation/whole_file.h"

namespace brellan::companion {
namespace {

using json = nlohmann::json;

constexpr std::size_t maxPinStateBytes = 16u << 20;

std::vector<std::string> stringsAt(const json& object, const char* key) {
  std::vector<std::string> strings;
  const auto found = object.find(key);
  if (found == object.end() || !found->is_array()) return strings;
  for (const json& item : *found) {
    if (item.is_string()) strings.push_back(item.get<std::string>());
  }
  return strings;
}

}  // namespace

std::optional<std::filesystem::path> defaultPinStateFile() {
  const auto stateHome = foundation::xdgBaseFolder("XDG_STATE_HOME", ".local/state");
  if (!stateHome) return std::nullopt;
  return *stateHome / "brellan-companion" / "pins.json";
}

PinState loadPinState(const std::filesystem::path& file) {
  const auto bytes = foundation::readWholeFile(file, maxPinStateBytes);
  if (!bytes) return {};
  // With exceptions off, broken JSON gives a discarded value, which is not an object and so ends
  // in the empty state too.
  const json document = json::parse(*bytes, nullptr, false);
  if (!document.is_object()) return {};
  PinState state;
  for (std::string& id : stringsAt(document, "pinned")) state.pinned.insert(std::move(id));
  const auto generation = document.find("drainGeneration");
  if (generation != document.end() && generation->is_number_integer()) state.drainGeneration = generation->get<std::int64_t>();
  // Order and repeats matter here: applyPresses compares this list item by item with the start of
  // the actions file's list.
  state.lastDrained = stringsAt(document, "lastDrained");
  return state;
}

bool savePinState(const std::filesystem::path& file, const PinState& state) {
  const json document{{"pinned", state.pinned}, {"drainGeneration", state.drainGeneration}, {"lastDrained", state.lastDrained}};
  std::string bytes;
  try {
    // dump throws on invalid UTF-8; caught here, the old file stays untouched.
    bytes = document.dump();
  } catch (const json::exception&) {
    return false;  // an id that is not UTF-8
  }
  foundation::createPrivateFolders(file.parent_path());
  return foundation::replaceFileAtomically(file, bytes);
}

}  // namespace brellan::companion
