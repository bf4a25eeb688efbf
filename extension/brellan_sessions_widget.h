#pragma once
// The one widget of the extension: the sessions overview. The user cannot configure it.

#include <vector>

#include "intents/toggle_pin_performer.h"
#include "model/widget_kind.h"
#include "platform/widgetkit/static_configuration.h"
#include "timeline/entry.h"
#include "timeline/provider.h"
#include "views/widget_view.h"

namespace brellan {

struct BrellanSessionsWidget {
  auto body() const {
    return widgetkit::StaticConfiguration(widgetKind, widgetkit::providedByHost<Provider>(),
                                          [](const Entry& entry) { return WidgetView(entry); })
        .configurationDisplayName("Copilot sessions")
        .description("See which sessions are working, done, or waiting for you.")
        .intents(withTogglePin({}))
        .supportedFamilies({ui::WidgetFamily::systemSmall, ui::WidgetFamily::systemMedium,
                            ui::WidgetFamily::systemLarge, ui::WidgetFamily::systemExtraLarge});
  }
};

}  // namespace brellan
