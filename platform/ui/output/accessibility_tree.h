#pragma once
// What assistive technology reads of a laid-out tree, beside the hit regions (button_regions.h): the
// accessible items, each a view marked accessibilityElement(.combine), with the texts and labels of
// everything in it in reading order and the buttons it holds. How a host words an item (joins, a tooltip)
// is its own; the toolkit says what is in it.

#include "platform/ui/geometry/geometry.h"

#include <cstddef>
#include <string>
#include <vector>

namespace brellan::ui {

struct LaidOutNode;

struct AccessibleText {
  std::string text;  // as given (a localized key's translation), never the drawn lines
  bool truncated = false;  // the text was cut to fit: the item shows less of it than it says

  friend bool operator==(const AccessibleText&, const AccessibleText&) = default;
};

struct AccessibleItem {
  Rect frame;  // in widget coordinates
  std::vector<AccessibleText> texts;  // its texts, in reading order
  // The accessibility labels set on its parts that are not buttons (a button's label names the button).
  std::vector<std::string> labels;
  // The buttons it holds, as indices into hitRegions(root) of the same tree, in that order.
  std::vector<std::size_t> buttons;
};

struct AccessibilityTree {
  // In reading order. A button belongs to the nearest item around it; a button in no item is in none.
  std::vector<AccessibleItem> items;
};

AccessibilityTree accessibilityTree(const LaidOutNode& root);

}  // namespace brellan::ui
