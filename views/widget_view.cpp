/*
 * Builds the root view in two stages. Construction classifies the whole entry and keeps a
 * shortened one; each body call then joins that pair with the environment's family, scheme and
 * clock, lets selectContent pick a notice or a layout, and wraps the result in frame, dimming and
 * background. The counts can therefore exceed the sessions held: of 12 sessions, entry keeps 8
 * while sessionCount stays 12.
 */
#include "views/widget_view.h"

#include <algorithm>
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

// No limit may exceed WidgetView::shownSessions, since shownPart drops later sessions before a
// layout sees them.
std::size_t listLimit(WidgetFamily family) {
  switch (family) {
    case WidgetFamily::systemExtraLarge: return 8;
    case WidgetFamily::systemLarge: return 5;
    default: return 2;
  }
}

Content selectContent(const WidgetInputs& inputs) {
  // Tested before the family, so a notice replaces the sessions in every size.
  if (const auto said = inputs.state.notice()) return {notice(inputs, said->icon, said->title, said->message), 6};
  if (inputs.family == WidgetFamily::systemSmall) return {smallLayout(inputs), 4};
  return {listLayout(inputs, listLimit(inputs.family)), 8};
}

Color containerColor(ColorScheme scheme) {
  return scheme == ColorScheme::dark ? Color::sRGB(0.075, 0.075, 0.085) : Color::sRGB(0.975, 0.975, 0.98);
}

}  // namespace

bool isStale(const Entry& entry) { return entry.date - entry.snapshot->savedAt > staleAfterSeconds; }

namespace {

// The entry with the sessions the view shows, or the entry itself when it holds no more.
Entry shownPart(const Entry& entry) {
  const WidgetSnapshot& whole = *entry.snapshot;
  if (whole.sessions.size() <= WidgetView::shownSessions && whole.extra == UnknownMembers()) return entry;
  WidgetSnapshot shown;
  shown.savedAt = whole.savedAt;
  shown.needsAccess = whole.needsAccess;
  // The minimum keeps the end inside the list when only unknown members forced the copy: 3
  // sessions copy all 3.
  const auto end = whole.sessions.begin() + static_cast<std::ptrdiff_t>(std::min(whole.sessions.size(), WidgetView::shownSessions));
  shown.sessions.assign(whole.sessions.begin(), end);
  return Entry{entry.date, std::move(shown)};
}

}  // namespace

// Both members are built from the parameter; classifying the shortened entry would count at most 8
// sessions.
WidgetView::WidgetView(const Entry& whole) : entry(shownPart(whole)), state(classifyEntry(whole)) {}

View WidgetView::body(const Environment& environment) const {
  registerTranslations();
  const WidgetInputs inputs{entry, environment.widgetFamily, environment.colorScheme, environment.now(), state};
  Content content = selectContent(inputs);
  return VStack(HorizontalAlignment::leading, content.spacing, std::move(content.children))
      .frame(std::nullopt, std::nullopt, /*maxWidth*/ infinity, std::nullopt, std::nullopt, /*maxHeight*/ infinity,
              Alignment::topLeading())
      .opacity(inputs.state.stale ? 0.55 : 1.0)
      // Outside the opacity: the background is never dimmed.
      .containerBackground(containerColor(inputs.scheme), ContainerPlacement::widget);
}

}  // namespace brellan
