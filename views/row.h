#pragma once
// One session as a rounded card: a status bar beside the title line, the status line and, when asked
// for, the question waiting for the user.

#include "model/widget_snapshot.h"
#include "platform/foundation/date.h"
#include "platform/ui/view/environment.h"
#include "platform/ui/view/view.h"

namespace brellan {

// A plain view value. Scheme, rendering mode and family are read from the environment at render.
// `now` is the clock reading the relative time measures `updatedAt` against; the widget view takes it
// when it renders, so a row shows the time at render, never the entry's date.
struct Row {
  WidgetSnapshot::Session session;
  bool showQuestion = false;
  foundation::Date now;

  Row(WidgetSnapshot::Session session, bool showQuestion, foundation::Date now)
      : session(std::move(session)), showQuestion(showQuestion), now(now) {}

  ui::View body(const ui::Environment& environment) const;
};

}  // namespace brellan
