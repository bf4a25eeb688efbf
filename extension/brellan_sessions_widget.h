#pragma once
// The one widget of the extension: the sessions overview. The user cannot configure it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "intents/toggle_pin_performer.h"
#include "model/json_refusal.h"
#include "model/widget_kind.h"
#include "platform/widgetkit/static_configuration.h"
#include "store/shared_files.h"
#include "store/snapshot_store.h"
#include "timeline/entry.h"
#include "timeline/entry_json.h"
#include "timeline/provider.h"
#include "views/widget_inputs.h"
#include "views/widget_view.h"

namespace brellan {

// The widget is made from the companion app's snapshot alone; the app has something to show once its
// snapshot lists a session.
inline widgetkit::ContainerFiles sessionsContainerFiles() {
  return {{snapshotFileName},
          [](const foundation::SharedContainer& container) {
            const auto snapshot = loadSnapshot(container);
            if (!snapshot) return widgetkit::ContainerContent::unwritten;
            return snapshot->sessions.empty() ? widgetkit::ContainerContent::nothingToShow
                                              : widgetkit::ContainerContent::somethingToShow;
          },
          [](const std::optional<std::filesystem::path>& snapshot) {
            return "no snapshot from the companion app yet" + (snapshot ? " (" + snapshot->string() + ")" : std::string()) +
                   "; `brellan-widget run --preview` shows the widget with sample sessions";
          }};
}

struct BrellanSessionsWidget {
  auto body() const {
    return widgetkit::StaticConfiguration(widgetKind, widgetkit::providedByHost<Provider>(),
                                          [](const Entry& entry) { return WidgetView(entry); })
        .configurationDisplayName("Copilot sessions")
        .description("See which sessions are working, done, or waiting for you.")
        .intents(withTogglePin({}))
        .containerFiles(sessionsContainerFiles())
        // The view shows an entry as out of date once its date lies more than this after the save.
        .outdatedAfter([](const Entry& entry) -> std::optional<foundation::Date> {
          return entry.snapshot->savedAt + staleAfterSeconds;
        })
        .entriesReadBy([](const std::string& text, std::string& problem) {
          JSONRefusal refusal;
          std::optional<Entry> entry = decodeEntry(text, &refusal);
          if (!entry) problem = describeRefusal(refusal);
          return entry;
        })
        .supportedFamilies({ui::WidgetFamily::systemSmall, ui::WidgetFamily::systemMedium,
                            ui::WidgetFamily::systemLarge, ui::WidgetFamily::systemExtraLarge});
  }
};

}  // namespace brellan
