#pragma once
// A widget the user cannot configure: a kind, a timeline provider and a content builder, then the
// gallery texts and the families applied one after the other, each returning the changed declaration.
//
//   StaticConfiguration(kind, providedByHost<Provider>(), [](const Entry& entry) { return View(entry); })
//       .configurationDisplayName("...").description("...").supportedFamilies({...})
//       .containerFiles({{"data.json"}, ...}).outdatedAfter([](const Entry& entry) { return ...; })
//
// The provider is named by its type: the host makes it, with its own clock and container, when it runs.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/widgetkit/widget_configuration.h"

namespace brellan::widgetkit {

// Names the provider type; `Provider(const Clock&, const SharedContainer&)` is how the host makes it.
template <class Provider>
struct ProvidedByHost {};

template <class Provider>
constexpr ProvidedByHost<Provider> providedByHost() {
  return {};
}

template <class Provider, class Content>
class StaticConfiguration {
 public:
  using Entry = decltype(std::declval<const Provider&>().placeholder(std::declval<const TimelineProviderContext&>()));

  StaticConfiguration(std::string kind, ProvidedByHost<Provider> /*provider*/, Content content)
      : kind_(std::move(kind)), content_(std::move(content)) {}

  StaticConfiguration configurationDisplayName(std::string name) const {
    StaticConfiguration changed = *this;
    changed.displayName_ = std::move(name);
    return changed;
  }
  StaticConfiguration description(std::string text) const {
    StaticConfiguration changed = *this;
    changed.description_ = std::move(text);
    return changed;
  }
  // The performers of the intents the content's buttons carry.
  StaticConfiguration intents(IntentPerformers performers) const {
    StaticConfiguration changed = *this;
    changed.intents_ = std::move(performers);
    return changed;
  }
  StaticConfiguration supportedFamilies(std::vector<ui::WidgetFamily> families) const {
    StaticConfiguration changed = *this;
    changed.families_ = std::move(families);
    return changed;
  }
  // The container's files the provider reads, which the host watches.
  StaticConfiguration containerFiles(ContainerFiles files) const {
    StaticConfiguration changed = *this;
    changed.files_ = std::move(files);
    return changed;
  }
  // The moment after which an entry's content reads as out of date. An entry is judged at its own
  // date, so a timeline whose entries do not show that yet is asked for again just after it (its reload
  // date comes forward to then), and the new timeline's first entry shows it.
  StaticConfiguration outdatedAfter(std::function<std::optional<foundation::Date>(const Entry&)> moment) const {
    StaticConfiguration changed = *this;
    changed.outdatedAfter_ = std::move(moment);
    return changed;
  }
  // How an entry written as text is read (`render --entry FILE`): the entry, or none and why in `problem`.
  StaticConfiguration entriesReadBy(std::function<std::optional<Entry>(const std::string&, std::string& problem)> read) const {
    StaticConfiguration changed = *this;
    changed.readEntry_ = std::move(read);
    return changed;
  }

  const std::string& kind() const { return kind_; }
  const std::string& displayName() const { return displayName_; }
  const std::string& descriptionText() const { return description_; }
  const std::vector<ui::WidgetFamily>& families() const { return families_; }

  // The content builder: one view per entry.
  ui::View content(const Entry& entry) const { return ui::View(content_(entry)); }

  // The declaration with the provider's entry type erased, for the host.
  WidgetConfiguration erased() const {
    WidgetConfiguration configuration{kind_, displayName_, description_, families_, {}, intents_, files_, {}};
    configuration.makeProvider = [content = content_, outdated = outdatedAfter_](const HostServices& services) {
      struct Made {
        HostServices services;  // keeps the clock and container alive as long as the provider
        Provider provider;
        explicit Made(const HostServices& lent) : services(lent), provider(*services.clock, *services.container) {}
      };
      auto made = std::make_shared<const Made>(services);
      auto renderable = renderableWith(content, services.clock);
      RenderableProvider provider;
      provider.placeholder = [made, renderable](const TimelineProviderContext& context) {
        return renderable(made->provider.placeholder(context));
      };
      provider.snapshot = [made, renderable](const TimelineProviderContext& context) {
        std::optional<RenderableEntry> answer;
        made->provider.getSnapshot(context, [&](Entry entry) { answer = renderable(entry); });
        return answer ? *answer : renderable(made->provider.placeholder(context));
      };
      provider.timeline = [made, renderable, outdated](const TimelineProviderContext& context) {
        RenderableTimeline answer;
        made->provider.getTimeline(context, [&](Timeline<Entry> timeline) {
          answer.policy = reloadWhenOutdated(timeline, outdated);
          for (const Entry& entry : timeline.entries) answer.entries.push_back(renderable(entry));
        });
        return answer;
      };
      return provider;
    };
    if (readEntry_) {
      configuration.readEntry = [content = content_, read = readEntry_](const std::string& text,
                                                                        const HostServices& services) {
        EntryReading reading;
        if (const std::optional<Entry> entry = read(text, reading.problem)) {
          reading.entry = renderableWith(content, services.clock)(*entry);
        }
        return reading;
      };
    }
    return configuration;
  }

  // The timeline's reload date, brought forward to just after its first entry's content goes out of
  // date when its entries do not show that already.
  static TimelineReloadPolicy reloadWhenOutdated(const Timeline<Entry>& timeline,
                                                 const std::function<std::optional<foundation::Date>(const Entry&)>& outdated) {
    TimelineReloadPolicy policy = timeline.policy;
    if (!outdated || timeline.entries.empty()) return policy;
    const Entry& first = *std::min_element(timeline.entries.begin(), timeline.entries.end(),
                                           [](const Entry& a, const Entry& b) { return a.date < b.date; });
    const std::optional<foundation::Date> moment = outdated(first);
    // Already out of date at the first entry (or no moment at all, or not a number): nothing to wait for.
    if (!moment || !(*moment >= first.date)) return policy;
    // Out of date is strictly after the moment: a moment later.
    constexpr double justAfterSeconds = 0.001;
    const foundation::Date reload = *moment + justAfterSeconds;
    if (reload < policy.after) policy.after = reload;
    return policy;
  }

 private:
  // The content reads the host's clock from its environment, so a host started at a fixed moment
  // renders the times of that moment too.
  static auto renderableWith(const Content& content, std::shared_ptr<const foundation::Clock> clock) {
    return [content, clock = std::move(clock)](const Entry& entry) {
      return RenderableEntry{entry.date, ui::View(content(entry)).clock(clock)};
    };
  }

  std::string kind_;
  std::string displayName_;
  std::string description_;
  std::vector<ui::WidgetFamily> families_;
  IntentPerformers intents_;
  ContainerFiles files_;
  std::function<std::optional<foundation::Date>(const Entry&)> outdatedAfter_;
  std::function<std::optional<Entry>(const std::string&, std::string&)> readEntry_;
  Content content_;
};

}  // namespace brellan::widgetkit
