#include "views/list_layout.h"

#include <algorithm>
#include <span>

#include "platform/ui/ui.h"
#include "views/empty_state.h"
#include "views/header.h"
#include "views/row.h"

namespace brellan {

using namespace ui;

std::vector<View> listLayout(const WidgetInputs& inputs, std::size_t limit) {
  const auto& sessions = inputs.snapshot().sessions;
  if (sessions.empty()) {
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
      ForEach(shown, &WidgetSnapshot::Session::id,
              [&](const WidgetSnapshot::Session& session) { return Row(session, showQuestion, inputs.now); }),
      Spacer(0),
  };
}

}  // namespace brellan
