// State selection, staleness, dimming and the container background of the root view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/view/color.h"
#include "tests/views/widget_tree.h"

namespace brellan::testing_views {
namespace {

using testing_views::PrintTo;  // cases print as their names

using ui::ColorScheme;
using ui::WidgetFamily;

// Ids and titles both count from 1, so "Task 2" is the second session in stored order and no two
// share an id; a count of 0 gives an empty list.
std::vector<Session> sessions(int count) {
  std::vector<Session> list;
  for (int i = 1; i <= count; ++i) list.push_back(session(std::to_string(i), "working", "Task " + std::to_string(i)));
  return list;
}

// Matches a whole text node, not a part of one: "need you" is not found in a badge that reads "1
// need you".
bool shows(const json& tree, const std::string& text) { return textNode(tree, text).has_value(); }

// The outer vertical stack: the first VStack under the root.
json outerStack(const json& tree) { return nodesOfType(tree["root"], "VStack").front(); }

// One entry and family with what the root view must make of them. The name becomes the test's
// suffix and its label in failure messages.
struct StateCase {
  const char* name;
  Entry entry;
  WidgetFamily family;
  std::string shownText;  // a text only this state shows
  // Counts the nodes that carry an id, so the notices, the empty state and the small summary all
  // expect 0.
  std::size_t rowCount;
  // Read from the root node: 1.0 for a fresh entry, 0.55 for a stale one, whichever state is
  // shown.
  double opacity;
  // In these cases 6 for the two notices in every family; otherwise 4 in systemSmall and 8 in the
  // larger families.
  double spacing;
};

class StateSelection : public testing::TestWithParam<StateCase> {};

// Renders each entry with the clock fixed at testNow, then checks which state was chosen, its
// dimming, and the geometry that all states share.
TEST_P(StateSelection, PicksTheFirstStateThatHolds) {
  const StateCase& c = GetParam();
  const json tree = widgetTree(c.entry, c.family);
  EXPECT_TRUE(shows(tree, c.shownText)) << tree.dump(1);
  EXPECT_EQ(rows(tree).size(), c.rowCount);
  EXPECT_DOUBLE_EQ(tree["root"]["opacity"].get<double>(), c.opacity);

  // The search visits a parent before its children, so the first VStack is the outermost one and
  // not one nested in a row.
  const json stack = outerStack(tree);
  EXPECT_EQ(stack["alignment"], "leading");
  EXPECT_EQ(stack["spacing"], c.spacing);
  // Framed to fill the content area, children from its top-leading corner.
  const json frame = tree["root"];
  EXPECT_EQ(frame["type"], "FlexibleFrame");
  EXPECT_EQ(frame["maxWidth"], "infinity");
  EXPECT_EQ(frame["maxHeight"], "infinity");
  EXPECT_EQ(frame["alignment"], "topLeading");
  EXPECT_EQ(stack["frame"]["x"], frame["frame"]["x"]);
  EXPECT_EQ(stack["frame"]["y"], frame["frame"]["y"]);
  const ui::Rect content = widgetkit::contentRect(c.family);
  EXPECT_EQ(frame["frame"]["x"], content.x);
  EXPECT_EQ(frame["frame"]["width"], content.width);
  // No state is taller than the area, so nothing is centred off its top.
  EXPECT_EQ(frame["frame"]["y"], content.y);
  // Spacers may leave the stack shorter than or as tall as the content area, hence an upper bound
  // and not equality.
  EXPECT_LE(stack["frame"]["height"].get<double>(), content.height);
}

// The cases pin the order of the choice: access first, then stale without sessions, then the
// family's layout. Staleness alone does not pick a notice: three sessions saved 1501 s earlier
// still list two rows in systemMedium, dimmed to 0.55. The limit is tested from both sides, with
// 1500 fresh and 1500.001 stale; doubles near testNow are about 0.0000001 apart, so the extra
// millisecond survives the subtraction in entryWith.
INSTANTIATE_TEST_SUITE_P(
    Entries, StateSelection,
    testing::Values(
        StateCase{"AccessBeatsFreshSessions", entryWith(sessions(3), 0, true), WidgetFamily::systemMedium,
                  "Allow access", 0, 1.0, 6},
        StateCase{"AccessBeatsStaleEmpty", entryWith({}, 5000, true), WidgetFamily::systemSmall, "Allow access", 0,
                  0.55, 6},
        StateCase{"NotRunningNeedsStaleAndEmpty", entryWith({}, 1500.001), WidgetFamily::systemLarge, "Not running",
                  0, 0.55, 6},
        StateCase{"AccessFalseCountsAsAbsent", entryWith({}, 1e6, false), WidgetFamily::systemMedium, "Not running",
                  0, 0.55, 6},
        StateCase{"ExactlyFifteenHundredSecondsIsFresh", entryWith({}, 1500), WidgetFamily::systemMedium,
                  "No active sessions", 0, 1.0, 8},
        StateCase{"SavedAfterTheEntryIsFresh", entryWith({}, -600), WidgetFamily::systemSmall, "No active sessions",
                  0, 1.0, 4},
        StateCase{"StaleWithSessionsShowsTheDimmedList", entryWith(sessions(3), 1501), WidgetFamily::systemMedium,
                  "Out of date · open the app", 2, 0.55, 8},
        StateCase{"SmallShowsTheSummary", entryWith(sessions(3)), WidgetFamily::systemSmall, "working", 0, 1.0, 4},
        StateCase{"MediumListsTwo", entryWith(sessions(7)), WidgetFamily::systemMedium, "Task 2", 2, 1.0, 8},
        StateCase{"LargeListsFive", entryWith(sessions(7)), WidgetFamily::systemLarge, "Task 5", 5, 1.0, 8},
        // Room for five of the seven rows under the header; one line counts the other two.
        StateCase{"ExtraLargeListsWhatFits", entryWith(sessions(7)), WidgetFamily::systemExtraLarge, "+2 more", 5,
                  1.0, 8}),
    [](const testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// Compares the complete list of texts, so an extra, missing or reordered one fails. The badge
// appears because systemMedium has a badge slot, and the symbol must not count as a text.
TEST(StateSelection, TheEmptySnapshotShowsNotRunning) {
  Entry entry{foundation::Date{testNow}, emptySnapshot};
  const json tree = widgetTree(entry, WidgetFamily::systemMedium);
  EXPECT_EQ(texts(tree), (std::vector<std::string>{"Brellan", "Out of date · open the app", "Not running",
                                                   "Open Brellan to see your sessions."}));
}

// Calls the predicate directly, without a layout. An age of -1 means saved one second after the
// entry's date, which must count as fresh.
TEST(Staleness, IsStrictlyMoreThanFifteenHundredSeconds) {
  EXPECT_FALSE(isStale(entryWith({}, 1500)));
  EXPECT_TRUE(isStale(entryWith({}, 1500.001)));
  EXPECT_FALSE(isStale(entryWith({}, -1)));
  EXPECT_TRUE(isStale(Entry{foundation::Date{testNow}, emptySnapshot}));
}

// The ages used are 0 and 4000 seconds, one on each side of the 1500 second limit.
struct BackgroundCase {
  ColorScheme scheme;
  double age;
  json expected;
};

class ContainerBackground : public testing::TestWithParam<BackgroundCase> {};

// Each scheme expects one colour for both ages, so dimming that leaked from the content into the
// background would fail the stale case. The components are compared exactly, without a tolerance.
TEST_P(ContainerBackground, FollowsTheSchemeAndIsNeverDimmed) {
  const BackgroundCase& c = GetParam();
  const json tree = widgetTree(entryWith({session("1", "working")}, c.age), WidgetFamily::systemMedium, c.scheme);
  EXPECT_EQ(tree["background"], c.expected);
}

INSTANTIATE_TEST_SUITE_P(Schemes, ContainerBackground,
                         testing::Values(BackgroundCase{ColorScheme::dark, 0, rgba(0.075, 0.075, 0.085)},
                                         BackgroundCase{ColorScheme::dark, 4000, rgba(0.075, 0.075, 0.085)},
                                         BackgroundCase{ColorScheme::light, 0, rgba(0.975, 0.975, 0.98)},
                                         BackgroundCase{ColorScheme::light, 4000, rgba(0.975, 0.975, 0.98)}));

// Lays out a single view value twice, so family and scheme must be taken from the layout's
// environment and not fixed when the view is made. The clock is set here because layOut does not
// set one.
TEST(WidgetView, OneValueRendersPerFamilyAndScheme) {
  const ui::View view = ui::View(WidgetView(entryWith({session("1", "needsInput")})))
                            .clock(std::make_shared<foundation::FixedClock>(foundation::Date{testNow}));
  // The qualified call takes a finished layout, unlike the helper of the same name in this
  // namespace, which takes an entry and builds a new view.
  const json small = widgetkit::widgetTree(layOut(view, WidgetFamily::systemSmall));
  const json medium = widgetkit::widgetTree(layOut(view, WidgetFamily::systemMedium, ColorScheme::dark));
  EXPECT_TRUE(shows(small, "need you"));
  EXPECT_TRUE(shows(medium, "1 need you"));
  EXPECT_EQ(medium["background"], rgba(0.075, 0.075, 0.085));
}

TEST(WidgetView, KeepsOnlyTheSessionsItShowsAndCountsThemAll) {
  // 5,000 working sessions, two that need the user far down the list: no family lists them, but the
  // header and the small widget count them, and the view holds the eight it can show at most.
  std::vector<Session> list = sessions(5000);
  list[2500].status = SessionStatus::needsInput;
  list[4999].status = SessionStatus::needsInput;
  const WidgetView view(entryWith(list));
  EXPECT_EQ(view.entry.snapshot->sessions.size(), WidgetView::shownSessions);
  EXPECT_EQ(view.entry.snapshot->sessions.front().id, "1");
  EXPECT_EQ(view.state.needsInputCount, 2);
  EXPECT_EQ(view.state.workingCount, 4998);
  EXPECT_EQ(view.state.sessionCount, 5000u);
  const auto clock = std::make_shared<foundation::FixedClock>(foundation::Date{testNow});
  const json medium = widgetkit::widgetTree(layOut(ui::View(view).clock(clock), WidgetFamily::systemMedium));
  EXPECT_TRUE(shows(medium, "2 need you"));
  // The extra large widget has room for five of its eight: the line counts the other 4,995, those the
  // view left out among them.
  const json extraLarge = widgetkit::widgetTree(layOut(ui::View(view).clock(clock), WidgetFamily::systemExtraLarge));
  ASSERT_EQ(rows(extraLarge).size(), 5u);
  EXPECT_TRUE(shows(extraLarge, "+4995 more"));
  const json small = widgetkit::widgetTree(layOut(ui::View(view).clock(clock), WidgetFamily::systemSmall));
  EXPECT_TRUE(shows(small, "2"));
  EXPECT_TRUE(shows(small, "need you"));
  EXPECT_EQ(rows(widgetTree(entryWith(list), WidgetFamily::systemExtraLarge)).size(),
            rows(widgetTree(entryWith(std::vector<Session>(list.begin(), list.begin() + 8)), WidgetFamily::systemExtraLarge)).size());
}

// The session changed at testNow - 60. Measured from the clock that is 60 s, shown as one minute;
// measured from the entry's date it would be 1020 + 60 = 1080 s, or 18 minutes.
TEST(WidgetView, RowsMeasureTimeAgainstTheClockNotTheEntryDate) {
  // The entry is dated 17 minutes after the clock; the session changed a minute before the clock.
  Entry entry = entryWith({session("1", "working")});
  entry.date = foundation::Date{testNow + 1020};
  // The entry's snapshot is shared and const, so it is copied, changed and assigned back as a new
  // one. With savedAt equal to the entry's date the age is 0, and staleness plays no part.
  WidgetSnapshot saved = *entry.snapshot;
  saved.savedAt = entry.date;
  entry.snapshot = saved;
  const json tree = widgetTree(entry, WidgetFamily::systemMedium);
  EXPECT_TRUE(shows(tree, "1 min. ago")) << ::testing::PrintToString(texts(tree));
}

}  // namespace
}  // namespace brellan::testing_views
