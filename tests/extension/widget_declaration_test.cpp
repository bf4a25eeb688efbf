#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extension/brellan_widget_bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/shared_container.h"
#include "platform/widgetkit/widget_render.h"
#include "tests/support/temp_folder.h"
#include "timeline/entry_json.h"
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

std::string snapshotSavedAt(double savedAt, bool withSession) {
  const std::string sessions =
      withSession ? R"([{"id":"x","title":"Mine","repo":"r","status":"idle","activity":"a","done":0,"total":0,"updatedAt":1}])"
                  : "[]";
  return R"({"sessions":)" + sessions + R"(,"savedAt":)" + std::to_string(savedAt) + "}";
}

// The view shows an entry as out of date once its date lies more than 1500 s after the snapshot's
// save. The provider's timeline reloads after 900 s; when the snapshot goes out of date before that,
// the host is asked to reload just after that moment instead, so that the new first entry shows it.
struct OutdatedCase {
  const char* name;
  std::optional<double> savedAgo;  // seconds before the timeline's first entry; none: no snapshot file
  double reloadAfter;              // seconds after the first entry
};

class HostMadeTimelineReload : public ::testing::TestWithParam<OutdatedCase> {};

TEST_P(HostMadeTimelineReload, ComesForwardToJustAfterTheSnapshotGoesOutOfDate) {
  const OutdatedCase& c = GetParam();
  testing::TempFolder folder;
  const foundation::Date now{800'000'000};
  if (c.savedAgo) testing::writeFile(folder / "widget-snapshot.json", snapshotSavedAt(now.secondsSinceReferenceDate - *c.savedAgo, true));
  const widgetkit::WidgetConfiguration widget = BrellanWidgetBundle{}.body().widgets.front();
  const widgetkit::HostServices services{std::make_shared<foundation::FixedClock>(now),
                                         std::make_shared<foundation::FixedContainer>(folder.path())};
  const widgetkit::RenderableTimeline timeline = widget.makeProvider(services).timeline({});
  ASSERT_EQ(timeline.entries.size(), 2u);
  EXPECT_EQ(timeline.entries[0].date, now);
  // Dates near 8e8 s resolve about a ten-millionth of a second.
  EXPECT_NEAR(timeline.policy.after - now, c.reloadAfter, 1e-5);
  EXPECT_GT(timeline.policy.after, now) << "never at or before the first entry";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostMadeTimelineReload,
    ::testing::Values(OutdatedCase{"freshSnapshotKeepsTheProvidersReload", 0, 900},
                      OutdatedCase{"outOfDateBeforeTheReload", 1000, 500.001},
                      OutdatedCase{"outOfDateJustAtTheReload", 600, 900},
                      // Exactly 1500 s after the save is not yet out of date: a moment later is.
                      OutdatedCase{"exactlyAtTheFirstEntry", 1500, 0.001},
                      OutdatedCase{"alreadyOutOfDateAtTheFirstEntry", 1600, 900},
                      OutdatedCase{"noSnapshotFile", std::nullopt, 900}),
    [](const auto& info) { return std::string(info.param.name); });

// What the host watches and when its preview ends: the snapshot file alone, and whether the companion
// app has written it, and with sessions.
TEST(WidgetDeclaration, NamesTheSnapshotFileAndHowFarTheAppHasWrittenIt) {
  const widgetkit::WidgetConfiguration widget = BrellanWidgetBundle{}.body().widgets.front();
  EXPECT_EQ(widget.containerFiles.names, std::vector<std::string>{"widget-snapshot.json"});
  ASSERT_TRUE(widget.containerFiles.content);
  testing::TempFolder folder;
  const foundation::FixedContainer container(folder.path());
  using widgetkit::ContainerContent;
  EXPECT_EQ(widget.containerFiles.content(container), ContainerContent::unwritten);
  testing::writeFile(folder / "widget-snapshot.json", "not json");
  EXPECT_EQ(widget.containerFiles.content(container), ContainerContent::unwritten) << "a file it cannot read";
  testing::writeFile(folder / "widget-snapshot.json", snapshotSavedAt(50, false));
  EXPECT_EQ(widget.containerFiles.content(container), ContainerContent::nothingToShow);
  testing::writeFile(folder / "widget-snapshot.json", snapshotSavedAt(50, true));
  EXPECT_EQ(widget.containerFiles.content(container), ContainerContent::somethingToShow);
  EXPECT_EQ(widget.containerFiles.content(foundation::UnavailableContainer()), ContainerContent::unwritten);

  ASSERT_TRUE(widget.containerFiles.unwrittenNote);
  EXPECT_EQ(widget.containerFiles.unwrittenNote(std::filesystem::path("/c/widget-snapshot.json")),
            "no snapshot from the companion app yet (/c/widget-snapshot.json); `brellan-widget run --preview` "
            "shows the widget with sample sessions");
  EXPECT_EQ(widget.containerFiles.unwrittenNote(std::nullopt).rfind("no snapshot from the companion app yet; ", 0), 0u)
      << "no path without a container";
}

// `render --entry FILE`: the declaration reads an entry as the command line writes it, into the same
// content a host-made entry has; or says why the text is not one.
TEST(WidgetDeclaration, ReadsAnEntryAsTheCommandLineWritesIt) {
  const widgetkit::WidgetConfiguration widget = BrellanWidgetBundle{}.body().widgets.front();
  ASSERT_TRUE(widget.readEntry);
  const auto clock = std::make_shared<foundation::FixedClock>(foundation::Date{800'000'000});
  const widgetkit::HostServices services{clock, std::make_shared<foundation::UnavailableContainer>()};
  const Entry entry{clock->now() - 60, sampleSnapshot(*clock)};

  const widgetkit::EntryReading read = widget.readEntry(*entryJSON(entry), services);
  ASSERT_TRUE(read.entry) << read.problem;
  EXPECT_EQ(read.entry->date, entry.date);
  const auto tree = [](const ui::View& content) { return widgetkit::widgetTree(widgetkit::layoutWidget(content, {})); };
  EXPECT_EQ(tree(read.entry->content), tree(ui::View(WidgetView(entry)).clock(clock)));

  const widgetkit::EntryReading refused = widget.readEntry(R"({"date":1})", services);
  EXPECT_FALSE(refused.entry);
  EXPECT_NE(refused.problem.find("snapshot"), std::string::npos) << refused.problem;
}

}  // namespace
}  // namespace brellan
