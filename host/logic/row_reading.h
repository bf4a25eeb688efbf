#pragma once
// What assistive technology and a tooltip read for the row a button sits on. The host knows no rows: the
// widget's accessibility tree (ui::accessibilityTree) names the items that are one accessible element
// each, with their texts in reading order and the buttons they hold; a button's row is its item.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/logic/one_line_reading.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/output/accessibility_tree.h"

namespace brellan::host {

struct RowReading {
  ui::Rect frame;       // the item, in widget coordinates
  std::string name;     // its texts in reading order, joined by ", ", then the machine it runs on
  std::string title;    // its first text (and the machine it runs on): what the button acts on
  // When a text is cut or the session runs on another machine: the first text, then each other cut
  // text, as read, then the machine; else empty.
  std::string tooltip;
};

// One per button of the tree's hit regions (buttonCount of them, in their order); none for a button in no item.
std::vector<std::optional<RowReading>> rowsOfButtons(const ui::AccessibilityTree& tree, std::size_t buttonCount);

}  // namespace brellan::host
