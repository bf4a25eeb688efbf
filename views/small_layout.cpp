#include "views/small_layout.h"

#include "platform/ui/ui.h"
#include "views/empty_state.h"
#include "views/header.h"
#include "views/status_palette.h"
#include "views/typography.h"

namespace brellan {
namespace {

using namespace ui;

// "–" when stale, else the count of sessions that need the user, or of those working when none does.
View bigNumber(const WidgetInputs& inputs) {
  const int needYou = inputs.state.needsInputCount;
  const Text number = inputs.state.stale ? Text::localized("–")
                                         : Text::localized("%lld", needYou > 0 ? needYou : inputs.state.workingCount);
  // The colour ignores staleness: a stale "–" is orange while any session needs input.
  const Color color = needYou > 0 ? statusColor(SessionStatus::needsInput, inputs.scheme) : Color::primary();
  return number.font(appFont(46, Font::Weight::bold)).foregroundStyle(color);
}

}  // namespace

std::vector<View> smallLayout(const WidgetInputs& inputs) {
  const auto& sessions = inputs.snapshot().sessions;
  if (inputs.state.state == WidgetState::empty) {
    return {header(inputs), Spacer(0), VStack(HorizontalAlignment::center, 3, emptyState())};
  }
  return {
      header(inputs),
      Spacer(0),
      bigNumber(inputs),
      Text::localized(inputs.state.headlineLabel())
          .font(appFont(14, Font::Weight::medium))
          .foregroundStyle(HierarchicalShapeStyle::secondary),
      Text::verbatim(sessions.front().title).isolated()
          .font(appFont(14, Font::Weight::semibold))
          .lineLimit(2)
          .padding(EdgeSet::top(), 2),
  };
}

}  // namespace brellan
