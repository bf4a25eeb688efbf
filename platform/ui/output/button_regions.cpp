#include "platform/ui/output/button_regions.h"

namespace brellan::ui {

namespace {
void collect(const LaidOutNode& node, std::vector<ButtonRegion>& regions) {
  if (node.type == "Button") {
    regions.push_back({node.frame, node.action, node.accessibilityLabel.value_or("")});
  }
  for (const LaidOutNode& child : node.children) collect(child, regions);
}
}  // namespace

std::vector<ButtonRegion> buttonRegions(const LaidOutNode& root) {
  std::vector<ButtonRegion> regions;
  collect(root, regions);
  return regions;
}

}  // namespace brellan::ui
