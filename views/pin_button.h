#pragma once
// The control at the end of a row's title line: pins or unpins the row's session.

#include "model/widget_snapshot.h"
#include "platform/ui/view/environment.h"
#include "platform/ui/view/view.h"

namespace brellan {

// A button carrying TogglePinIntent(sessionID: session.id). Its symbol, colour and accessibility label
// follow the session's `pinned` (absent counts as not pinned) in the snapshot being rendered.
struct PinButton {
  WidgetSnapshot::Session session;

  explicit PinButton(WidgetSnapshot::Session session) : session(std::move(session)) {}

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace brellan
