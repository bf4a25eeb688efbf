#include "platform/ui/output/tree_dump.h"

namespace brellan::ui {

nlohmann::json toJson(const Rgba& color) {
  return {{"r", color.r}, {"g", color.g}, {"b", color.b}, {"a", color.a}};
}

nlohmann::json toJson(const Rect& rect) {
  return {{"x", rect.x}, {"y", rect.y}, {"width", rect.width}, {"height", rect.height}};
}

nlohmann::json dumpTree(const LaidOutNode& node) {
  nlohmann::json json = node.attributes;
  json["type"] = node.type;
  json["frame"] = toJson(node.frame);
  json["opacity"] = node.opacity;
  nlohmann::json children = nlohmann::json::array();
  for (const LaidOutNode& child : node.children) children.push_back(dumpTree(child));
  json["children"] = std::move(children);
  return json;
}

}  // namespace brellan::ui
