/*
 * Renders a text in its tint on a faint capsule of the same tint.
 */
#include "views/badge.h"

#include "platform/ui/view/shapes.h"
#include "platform/ui/view/text.h"
#include "views/typography.h"

namespace brellan {

ui::View Badge::body(const ui::Environment&) const {
  // Order matters: padding comes before the background, so the capsule covers the padded area.
  return ui::Text::verbatim(text)
      .font(appFont(12, ui::Font::Weight::semibold))
      .foregroundStyle(tint)
      .padding(ui::EdgeSet::horizontal(), 9)
      .padding(ui::EdgeSet::vertical(), 3)
      .background(ui::Capsule(ui::RoundedCornerStyle::continuous).fill(tint.opacity(0.14)),
                  ui::Alignment::center());
}

}  // namespace brellan
