/*
 * Builds the children for a state that shows a message instead of sessions, with the header kept
 * on top.
 */
#include "views/notice.h"

#include "platform/ui/ui.h"
#include "views/symbols/symbol_image.h"
#include "views/header.h"
#include "views/typography.h"

namespace brellan {

using namespace ui;

std::vector<View> notice(const WidgetInputs& inputs, const std::string& icon, const std::string& title,
                         const std::string& message) {
  // The two spacers share the free height, so the icon and texts sit midway between the header and
  // the bottom edge.
  return {
      header(inputs),
      Spacer(0),
      symbolImage(icon)
          .font(appFont(20, Font::Weight::regular))
          .foregroundStyle(HierarchicalShapeStyle::secondary),
      Text::verbatim(title).font(appFont(15, Font::Weight::semibold)),
      Text::verbatim(message)
          .font(appFont(12, Font::Weight::regular))
          .foregroundStyle(HierarchicalShapeStyle::secondary)
          .lineLimit(3),
      Spacer(0),
  };
}

}  // namespace brellan
