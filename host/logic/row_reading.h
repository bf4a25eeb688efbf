#pragma once
// What assistive technology and a tooltip read for the row a button sits on. The host knows no rows:
// in the laid-out tree, a button's row is the card it sits on (its nearest ancestor with a background),
// and the row reads the card's texts in reading order.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "host/logic/one_line_reading.h"
#include "platform/ui/geometry/geometry.h"
#include "platform/ui/layout/laid_out_node.h"

namespace brellan::host {

struct RowReading {
  ui::Rect frame;       // the card, in widget coordinates
  std::string name;     // its texts in reading order, joined by ", ", then the machine it runs on
  std::string title;    // its first text (and the machine it runs on): what the button acts on
  // When a text is cut or the session runs on another machine: the first text, then each other cut
  // text, as read, then the machine; else empty.
  std::string tooltip;
};

// One per button, in the order of ui::buttonRegions; none for a button on no card.
std::vector<std::optional<RowReading>> rowsOfButtons(const ui::LaidOutNode& root);

}  // namespace brellan::host
