/*
 * Turns one timeline entry into a view tree. The body bundles the entry with the environment's
 * values, lets selectContent choose a notice or a layout along with its spacing, then stacks, dims
 * and backs the result. Staleness is computed once and serves both the choice and the dimming.
 */
#include "views/widget_view.h"

#include <utility>
#include <vector>

#include "platform/ui/ui.h"
#include "views/list_layout.h"
#include "views/notice.h"
#include "views/small_layout.h"
#include "views/translations.h"

namespace brellan {
namespace {

using namespace ui;

struct Content {
  std::vector<View> children;
  double spacing;
};

std::size_t listLimit(WidgetFamily family) {
  switch (family) {
    case WidgetFamily::systemExtraLarge: return 8;
    case WidgetFamily::systemLarge: return 5;
    // Covers medium and any family not named above; small returns from selectContent before a
    // limit is asked for.
    default: return 2;
  }
}

// The first test that holds decides.
Content selectContent(const WidgetInputs& inputs) {
  // An unset flag counts as access granted.
  if (inputs.snapshot().needsAccess.value_or(false)) {
    return {notice(inputs, "lock", "Allow access", "Open Brellan and choose your .copilot folder."), 6};
  }
  // A stale entry that still has sessions falls through to its layout and is only dimmed.
  if (inputs.isStale && inputs.snapshot().sessions.empty()) {
    return {notice(inputs, "moon.zzz", "Not running", "Open Brellan to see your sessions."), 6};
  }
  if (inputs.family == WidgetFamily::systemSmall) return {smallLayout(inputs), 4};
  return {listLayout(inputs, listLimit(inputs.family)), 8};
}

Color containerColor(ColorScheme scheme) {
  return scheme == ColorScheme::dark ? Color::sRGB(0.075, 0.075, 0.085) : Color::sRGB(0.975, 0.975, 0.98);
}

}  // namespace

// Measured from the entry's own date, not the render clock, so re-rendering an entry gives the
// same answer.
bool isStale(const Entry& entry) { return entry.date - entry.snapshot->savedAt > staleAfterSeconds; }

View WidgetView::body(const Environment& environment) const {
  registerTranslations();
  const WidgetInputs inputs{entry, environment.widgetFamily, environment.colorScheme, environment.now(), isStale()};
  Content content = selectContent(inputs);
  // The unbounded frame fills the widget, keeping short content at the top left instead of
  // centred.
  return VStack(HorizontalAlignment::leading, content.spacing, std::move(content.children))
      .frame(std::nullopt, std::nullopt, /*maxWidth*/ infinity, std::nullopt, std::nullopt, /*maxHeight*/ infinity,
              Alignment::topLeading())
      .opacity(inputs.isStale ? 0.55 : 1.0)
      // Outside the opacity: the background is never dimmed.
      .containerBackground(containerColor(inputs.scheme), ContainerPlacement::widget);
}

}  // namespace brellan
