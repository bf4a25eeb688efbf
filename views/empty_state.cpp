/*
 * Sets a 22-point symbol above 14-point text, both in the secondary style, and returns them
 * unstacked because the list and small layouts each wrap them differently.
 */
#include "views/empty_state.h"

#include "platform/ui/ui.h"
#include "views/symbols/symbol_image.h"
#include "views/typography.h"
#include "views/widget_state.h"

namespace brellan {

using namespace ui;

std::vector<View> emptyState() {
  return {
      symbolImage("moon.zzz")
          .font(appFont(22, Font::Weight::regular))
          .foregroundStyle(HierarchicalShapeStyle::secondary),
      Text::localized(noSessionsText)
          .font(appFont(14, Font::Weight::regular))
          .foregroundStyle(HierarchicalShapeStyle::secondary),
  };
}

}  // namespace brellan
