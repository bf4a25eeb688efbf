#include "platform/ui/output/accessibility_tree.h"

#include "platform/ui/layout/laid_out_node.h"
#include "platform/ui/text/text_measurer.h"

namespace brellan::ui {

namespace {

struct Collector {
  AccessibilityTree tree;
  std::vector<std::size_t> open;  // the items around the node being visited, outermost first
  std::size_t buttons = 0;        // buttons met so far: the next one's index in hitRegions

  // In the order hitRegions visits the tree, so that the button indices agree with it.
  void visit(const LaidOutNode& node) {
    const bool item = node.accessibilityElement.has_value();
    if (item) {
      tree.items.push_back({node.frame, {}, {}, {}});
      open.push_back(tree.items.size() - 1);
    }
    // An item inside another is read by both: its texts and labels go to every item around them.
    if (const auto* text = node.as<TextPayload>(); text != nullptr && !text->text.empty()) {
      const bool truncated = text->layout != nullptr && text->layout->truncated();
      for (const std::size_t index : open) tree.items[index].texts.push_back({text->text, truncated});
    }
    if (node.kind == NodeKind::button) {
      if (!open.empty()) tree.items[open.back()].buttons.push_back(buttons);
      ++buttons;
    } else if (node.accessibilityLabel && !node.accessibilityLabel->empty()) {
      for (const std::size_t index : open) tree.items[index].labels.push_back(*node.accessibilityLabel);
    }
    for (const LaidOutNode& child : node.children) visit(child);
    if (item) open.pop_back();
  }
};

}  // namespace

AccessibilityTree accessibilityTree(const LaidOutNode& root) {
  Collector collector;
  collector.visit(root);
  return std::move(collector.tree);
}

}  // namespace brellan::ui
