#pragma once
// The result of layout: a tree of nodes with frames in widget coordinates. It feeds the display list
// (what to draw), the JSON tree dump (what was built) and the button regions (what the host hit-tests).

#include "platform/ui/view/button_action.h"
#include "platform/ui/view/color.h"
#include "platform/ui/paint/draw_command.h"
#include "platform/ui/geometry/geometry.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brellan::ui {

struct LaidOutNode {
  std::string type;           // "VStack", "Text", "Padding", ...
  Rect frame;                 // in widget coordinates
  double opacity = 1;         // effective: the product of the opacities from the root down
  double ownOpacity = 1;      // set on this node by opacity()
  bool accentable = false;    // inside a widgetAccentable(true) subtree
  nlohmann::json attributes = nlohmann::json::object();  // the type's dump keys ("text", "fill", ...)
  std::vector<LaidOutNode> children;                     // in painting order, back to front
  std::vector<DrawCommand> drawing;  // what this node itself paints before its children, at full opacity

  std::shared_ptr<const ButtonAction> action;       // Button only
  std::optional<std::string> accessibilityLabel;
  std::optional<Rgba> containerBackground;         // containerBackground(_, .widget) set on this node
};

}  // namespace brellan::ui
