#pragma once
// A widget the user cannot configure: a kind, a timeline provider and a content builder, then the
// gallery texts and the families applied one after the other, each returning the changed declaration.
//
//   StaticConfiguration(kind, providedByHost<Provider>(), [](const Entry& entry) { return View(entry); })
//       .configurationDisplayName("...").description("...").supportedFamilies({...})
//
// The provider is named by its type: the host makes it, with its own clock and container, when it runs.

#include <memory>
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

  const std::string& kind() const { return kind_; }
  const std::string& displayName() const { return displayName_; }
  const std::string& descriptionText() const { return description_; }
  const std::vector<ui::WidgetFamily>& families() const { return families_; }

  // The content builder: one view per entry.
  ui::View content(const Entry& entry) const { return ui::View(content_(entry)); }

  // The declaration with the provider's entry type erased, for the host.
  WidgetConfiguration erased() const {
    WidgetConfiguration configuration{kind_, displayName_, description_, families_, {}, intents_};
    configuration.makeProvider = [content = content_](const HostServices& services) {
      struct Made {
        HostServices services;  // keeps the clock and container alive as long as the provider
        Provider provider;
        explicit Made(const HostServices& lent) : services(lent), provider(*services.clock, *services.container) {}
      };
      auto made = std::make_shared<const Made>(services);
      // The content reads the host's clock from its environment, so a host started at a fixed moment
      // renders the times of that moment too.
      auto renderable = [content, clock = services.clock](const Entry& entry) {
        return RenderableEntry{entry.date, ui::View(content(entry)).clock(clock)};
      };
      RenderableProvider provider;
      provider.placeholder = [made, renderable](const TimelineProviderContext& context) {
        return renderable(made->provider.placeholder(context));
      };
      provider.snapshot = [made, renderable](const TimelineProviderContext& context) {
        std::optional<RenderableEntry> answer;
        made->provider.getSnapshot(context, [&](Entry entry) { answer = renderable(entry); });
        return answer ? *answer : renderable(made->provider.placeholder(context));
      };
      provider.timeline = [made, renderable](const TimelineProviderContext& context) {
        RenderableTimeline answer;
        made->provider.getTimeline(context, [&](Timeline<Entry> timeline) {
          answer.policy = timeline.policy;
          for (const Entry& entry : timeline.entries) answer.entries.push_back(renderable(entry));
        });
        return answer;
      };
      return provider;
    };
    return configuration;
  }

 private:
  std::string kind_;
  std::string displayName_;
  std::string description_;
  std::vector<ui::WidgetFamily> families_;
  IntentPerformers intents_;
  Content content_;
};

}  // namespace brellan::widgetkit
