#pragma once
// The laid-out tree as JSON, the only place the toolkit writes it. Every node: "type", "frame"
// {x,y,width,height}, "opacity" (effective), "children"; plus its kind's keys (see docs/toolkit.md).

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/view/button_action.h"
#include "platform/ui/view/color.h"

#include <nlohmann/json.hpp>

namespace brellan::ui {

struct LaidOutNode;

nlohmann::json dumpTree(const LaidOutNode& node);
nlohmann::json toJson(const Rgba& color);  // {"r","g","b","a"}
nlohmann::json toJson(const Rect& rect);   // {"x","y","width","height"}
nlohmann::json actionValuesJson(const ButtonAction& action);  // {name: value or null, ...}

}  // namespace brellan::ui
