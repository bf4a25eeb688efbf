#pragma once
// What assistive technology and a tooltip read for the row a button sits on. The host knows no rows:
// in the laid-out tree, a button's row is the card it sits on (its nearest ancestor with a background),
// and the row reads the card's texts in reading order.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/desktop/one_line_reading.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/layout/laid_out_node.h"

namespace brellan::host {

struct RowReading {
  ui::Rect frame;       // the card, in widget coordinates
  std::string name;     // its texts in reading order, joined by ", "
  std::string title;    // its first text: what the button acts on
  std::string tooltip;  // when a text is cut: the first text, then each other cut text, as read; else empty
};

// One per button, in the order of ui::buttonRegions; none for a button on no card.
std::vector<std::optional<RowReading>> rowsOfButtons(const ui::LaidOutNode& root);

}  // namespace brellan::host
