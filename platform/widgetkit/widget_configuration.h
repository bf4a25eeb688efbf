#pragma once
// A widget's declaration as the host sees it: its kind, its gallery texts, its families, a way to
// make its timeline provider, and the files in the shared container its timeline is made from. The
// provider's entry type and the content view are erased here: the host gets each entry's date
// together with the view the widget's content builder made for it, and never learns what an entry
// holds or what the files say.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/shared_container.h"
#include "platform/ui/view/environment_values.h"
#include "platform/ui/view/view.h"
#include "platform/widgetkit/host_services.h"
#include "platform/widgetkit/intent_performers.h"
#include "platform/widgetkit/timeline.h"

namespace brellan::widgetkit {

// One entry ready to render: when to show it, and the content view for it.
struct RenderableEntry {
  foundation::Date date;
  ui::View content;
};

struct RenderableTimeline {
  std::vector<RenderableEntry> entries;
  TimelineReloadPolicy policy;
};

// The three requests of a timeline provider, answered synchronously (each completion runs before
// the provider returns). Safe to call from any thread when the provider is.
struct RenderableProvider {
  std::function<RenderableEntry(const TimelineProviderContext&)> placeholder;
  std::function<RenderableEntry(const TimelineProviderContext&)> snapshot;
  std::function<RenderableTimeline(const TimelineProviderContext&)> timeline;
};

// How far the app has written the container's files, as the widget judges them.
enum class ContainerContent { unwritten, nothingToShow, somethingToShow };

// The files in the shared container that the widget's timeline is made from. The host watches them and
// asks for a new timeline when one changes; it never reads them itself.
struct ContainerFiles {
  std::vector<std::string> names;  // in the container's folder
  // What the app has written so far. The host's preview, which stands in for an app that has not
  // written yet, ends once there is something to show (with --preview-until-snapshot: once anything is).
  std::function<ContainerContent(const foundation::SharedContainer&)> content;
  // What a run that shows no preview says when none of the files exists yet, given the first file's
  // path (none when the container cannot be resolved). Empty: it says nothing.
  std::function<std::string(const std::optional<std::filesystem::path>& firstFile)> unwrittenNote;
};

// Reading one entry as the widget writes it as text (the command line's `render --entry FILE`): the
// entry ready to render, or why the text is not one.
struct EntryReading {
  std::optional<RenderableEntry> entry;
  std::string problem;
};

struct WidgetConfiguration {
  std::string kind;
  std::string displayName;
  std::string description;
  std::vector<ui::WidgetFamily> supportedFamilies;
  std::function<RenderableProvider(const HostServices&)> makeProvider;
  // What performs the intents the widget's buttons carry.
  IntentPerformers intents;
  ContainerFiles containerFiles;
  // Empty when the widget writes no entry as text.
  std::function<EntryReading(const std::string& text, const HostServices&)> readEntry;
};

// Everything a bundle declares, in its order.
struct WidgetBundleDeclaration {
  std::vector<WidgetConfiguration> widgets;
};

}  // namespace brellan::widgetkit
