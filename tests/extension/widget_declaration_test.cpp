#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "extension/brellan_widget_bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/shared_container.h"
#include "platform/widgetkit/widget_render.h"
#include "timeline/sample_snapshot.h"

namespace brellan {
namespace {

using ui::WidgetFamily;

TEST(WidgetDeclaration, NamesTheWidgetAndItsFourFamiliesInOrder) {
  const auto configuration = BrellanSessionsWidget{}.body();
  EXPECT_EQ(configuration.kind(), "BrellanSessions");
  EXPECT_EQ(configuration.displayName(), "Copilot sessions");
  EXPECT_EQ(configuration.descriptionText(), "See which sessions are working, done, or waiting for you.");
  EXPECT_EQ(configuration.families(), (std::vector<WidgetFamily>{WidgetFamily::systemSmall, WidgetFamily::systemMedium,
                                                                  WidgetFamily::systemLarge, WidgetFamily::systemExtraLarge}));
}

TEST(WidgetDeclaration, TheBundleHandsTheHostExactlyThatWidget) {
  const widgetkit::WidgetBundleDeclaration bundle = BrellanWidgetBundle{}.body();
  ASSERT_EQ(bundle.widgets.size(), 1u);
  const widgetkit::WidgetConfiguration& widget = bundle.widgets.front();
  EXPECT_EQ(widget.kind, widgetKind);
  EXPECT_EQ(widget.displayName, "Copilot sessions");
  EXPECT_EQ(widget.description, "See which sessions are working, done, or waiting for you.");
  EXPECT_EQ(widget.supportedFamilies.size(), 4u);
}

// The content for an entry is a WidgetView of that entry: the same tree as WidgetView itself gives,
// in each family the host renders.
TEST(WidgetDeclaration, ContentBuilderMakesAWidgetViewOfTheEntry) {
  const auto configuration = BrellanSessionsWidget{}.body();
  const foundation::FixedClock clock(foundation::Date{800'000'000});
  const Entry entry{clock.now(), sampleSnapshot(clock)};
  for (WidgetFamily family : configuration.families()) {
    const widgetkit::WidgetEnvironment environment{family, ui::ColorScheme::dark, ui::WidgetRenderingMode::fullColor};
    EXPECT_EQ(widgetkit::widgetTree(widgetkit::layoutWidget(configuration.content(entry), environment)),
              widgetkit::widgetTree(widgetkit::layoutWidget(ui::View(WidgetView(entry)), environment)))
        << ui::name(family);
  }
}

// What the host gets: a provider made with its own clock and container, whose entries carry the
// content views. The timeline keeps the provider's two dates and reload policy.
TEST(WidgetDeclaration, HostMadeProviderUsesTheHostsClockAndContainer) {
  const widgetkit::WidgetConfiguration widget = BrellanWidgetBundle{}.body().widgets.front();
  const auto clock = std::make_shared<foundation::FixedClock>(foundation::Date{800'000'000});
  const widgetkit::HostServices services{clock, std::make_shared<foundation::UnavailableContainer>()};
  const widgetkit::RenderableProvider provider = widget.makeProvider(services);

  const widgetkit::RenderableTimeline timeline = provider.timeline({});
  ASSERT_EQ(timeline.entries.size(), 2u);
  EXPECT_EQ(timeline.entries[0].date, clock->now());
  EXPECT_EQ(timeline.entries[1].date, clock->now() + 1560);
  EXPECT_EQ(timeline.policy.after, clock->now() + 900);

  // No container: the empty snapshot, shown as "Not running"; a preview shows the sample instead.
  const auto dump = [](const ui::View& content) {
    return widgetkit::widgetTree(widgetkit::layoutWidget(content, {})).dump();
  };
  EXPECT_NE(dump(timeline.entries[0].content).find("Not running"), std::string::npos);
  widgetkit::TimelineProviderContext preview;
  preview.isPreview = true;
  EXPECT_NE(dump(provider.snapshot(preview).content).find("Redesign onboarding flow"), std::string::npos);
}

// The rows of a host-made entry measure their times against the host's clock, not the system's:
// a host started at a fixed moment (run --now) renders what render --now renders for it.
TEST(WidgetDeclaration, HostMadeContentMeasuresRowTimesAgainstTheHostsClock) {
  const widgetkit::WidgetConfiguration widget = BrellanWidgetBundle{}.body().widgets.front();
  const auto clock = std::make_shared<foundation::FixedClock>(foundation::Date{800'000'000});
  const widgetkit::HostServices services{clock, std::make_shared<foundation::UnavailableContainer>()};
  widgetkit::TimelineProviderContext preview;
  preview.isPreview = true;
  const widgetkit::RenderableEntry hostMade = widget.makeProvider(services).snapshot(preview);
  const Entry entry{clock->now(), sampleSnapshot(*clock)};

  const widgetkit::WidgetEnvironment environment{WidgetFamily::systemLarge, ui::ColorScheme::light,
                                                 ui::WidgetRenderingMode::fullColor};
  const auto tree = [&](const ui::View& content) {
    return widgetkit::widgetTree(widgetkit::layoutWidget(content, environment));
  };
  EXPECT_EQ(tree(hostMade.content), tree(ui::View(WidgetView(entry)).clock(clock)));
  // The sample's sessions changed minutes before the fixed moment, months before the system's now.
  EXPECT_NE(tree(hostMade.content), tree(ui::View(WidgetView(entry))));
}

}  // namespace
}  // namespace brellan
