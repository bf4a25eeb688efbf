/*
 * Walks the laid-out tree, parent before children, copying out each button's frame, action and
 * label.
 */
#include "platform/ui/output/button_regions.h"

#include "platform/ui/layout/laid_out_node.h"

namespace brellan::ui {

namespace {
// The accessibility tree numbers buttons in this same preorder, so changing it breaks those
// indices.
void collect(const LaidOutNode& node, std::vector<ButtonRegion>& regions) {
  if (const auto* button = node.as<ButtonPayload>()) {
    regions.push_back({node.frame, button->action, node.accessibilityLabel.value_or("")});
  }
  for (const LaidOutNode& child : node.children) collect(child, regions);
}
}  // namespace

std::vector<ButtonRegion> hitRegions(const LaidOutNode& root) {
  std::vector<ButtonRegion> regions;
  collect(root, regions);
  return regions;
}

}  // namespace brellan::ui
