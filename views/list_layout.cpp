#include "views/list_layout.h"

#include <algorithm>
#include <span>

#include "platform/ui/ui.h"
#include "views/empty_state.h"
#include "views/header.h"
#include "views/row.h"

namespace brellan {

using namespace ui;

namespace {

// Stands in for every session not shown: past the family's limit, or left out for lack of room.
View moreLine(int hiddenCount) {
  return Text::localized("+%lld more", hiddenCount)
      .font(Font::system(11))
      .foregroundStyle(HierarchicalShapeStyle::secondary);
}

}  // namespace

std::vector<View> listLayout(const WidgetInputs& inputs, std::size_t limit) {
  const auto& sessions = inputs.snapshot().sessions;
  if (inputs.state.state == WidgetState::empty) {
    return {
        header(inputs),
        Spacer(0),
        VStack(HorizontalAlignment::center, 3, emptyState())
            .frame(std::nullopt, std::nullopt, /*maxWidth*/ infinity, std::nullopt, std::nullopt, std::nullopt),
        Spacer(0),
    };
  }
  const bool showQuestion =
      inputs.family == WidgetFamily::systemLarge || inputs.family == WidgetFamily::systemExtraLarge;
  const std::span shown(sessions.data(), std::min(limit, sessions.size()));
  return {
      header(inputs),
      // The rows stay at the top, directly under the header. Those that do not fit wholly in the widget
      // are left out, and one line counts them with the sessions past the limit.
      FittingVStack(HorizontalAlignment::leading, 8,
                    {ForEach(shown, &WidgetSnapshot::Session::id,
                             [&](const WidgetSnapshot::Session& session) {
                               return Row(session, showQuestion, inputs.now);
                             })},
                    moreLine, static_cast<int>(inputs.state.sessionCount - shown.size()))
          .frame(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, /*maxHeight*/ infinity,
                 Alignment::topLeading()),
  };
}

}  // namespace brellan
