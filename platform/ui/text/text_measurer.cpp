/*
 * Joins the visible lines with a newline between neighbours, none at the end; no lines give "".
 */
#include "platform/ui/text/text_measurer.h"

namespace brellan::ui {

std::string TextLayout::displayed() const {
  std::string joined;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) joined += '\n';
    joined += lines_[i];
  }
  return joined;
}

}  // namespace brellan::ui
