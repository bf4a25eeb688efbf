#pragma once
// The record the widget hands back to the companion app through the actions file.

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace brellan {

struct WidgetActions {
  // Session ids, one per pin press, oldest first.
  std::vector<std::string> togglePin;
  // Keys other than "togglePin", with their values, kept through an append. Always a JSON object.
  nlohmann::json extra = nlohmann::json::object();

  // The lists alone decide; the unknown keys take no part.
  friend bool operator==(const WidgetActions& a, const WidgetActions& b) { return a.togglePin == b.togglePin; }
};

}  // namespace brellan
