// The systemSmall summary: the big number, its colour and label, and the first session's title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/view/text.h"
#include "platform/widgetkit/widget_sizes.h"
#include "tests/views/widget_tree.h"

namespace brellan::testing_views {
namespace {

using testing_views::PrintTo;  // cases print as their names

using ui::ColorScheme;
using ui::WidgetFamily;

// Checks the small widget from a list of sessions through to its laid-out tree. withStatuses turns
// status words into numbered sessions, "Title 0" first, so a test can tell which session a title
// came from. entryWith and widgetTree give the JSON dump, and summaryTexts drops the header so
// that number, label and title sit at fixed indexes. The parameterised test covers how statuses,
// age and scheme choose those texts and colours; the plain tests cover the title's placement and
// the empty list.
std::vector<Session> withStatuses(const std::vector<std::string>& statuses) {
  std::vector<Session> list;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    list.push_back(session(std::to_string(i), statuses[i], "Title " + std::to_string(i)));
  }
  return list;
}

// The texts under the header: number, label, title.
std::vector<json> summaryTexts(const json& tree) {
  std::vector<json> all = nodesOfType(tree["root"], "Text");
  // Needs the header's text to be present and first: erasing begin() of an empty vector is
  // undefined, and the indexes used later count from the number.
  all.erase(all.begin());  // "Brellan"
  return all;
}

struct SummaryCase {
  const char* name;
  std::vector<std::string> statuses;
  // Passed to entryWith with the sessions: 0 in the cases with current data, 2000 in those
  // expected to read "out of date".
  double age;
  ColorScheme scheme;
  std::string number;
  json numberColor;
  std::string label;
};

// The orange differs between light and dark; black and white are the plain number colours expected
// in those two schemes.
const json orangeLight = rgba(0.89, 0.43, 0.2);
const json orangeDark = rgba(1.0, 0.62, 0.4);
const json black = rgba(0, 0, 0);
const json white = rgba(1, 1, 1);

class SmallSummary : public testing::TestWithParam<SummaryCase> {};

TEST_P(SmallSummary, ShowsTheNumberItsColourAndLabel) {
  const SummaryCase& c = GetParam();
  const json tree = widgetTree(entryWith(withStatuses(c.statuses), c.age), WidgetFamily::systemSmall, c.scheme);
  const std::vector<json> shown = summaryTexts(tree);
  // The checks below index three texts, so a different count stops the test here and prints the
  // whole tree.
  ASSERT_EQ(shown.size(), 3u) << tree.dump(1);
  EXPECT_EQ(shown[0]["text"], c.number);
  EXPECT_EQ(shown[0]["font"]["name"], "Inter-Bold");
  EXPECT_EQ(shown[0]["font"]["size"], 46);
  EXPECT_EQ(shown[0]["foreground"], c.numberColor);
  EXPECT_EQ(shown[1]["text"], c.label);
  EXPECT_EQ(shown[1]["font"]["name"], "Inter-Medium");
  // The first session's title, whatever its status.
  EXPECT_EQ(shown[2]["text"], "Title 0");
  EXPECT_EQ(shown[2]["isolated"], true);
}

// Three sessions needing input beside five working give "3", not 5 or 8. Stale data replaces the
// number with a dash, yet the colour still depends on whether a session needs input. In the last
// case the second session supplies the count while the title stays that of the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, SmallSummary,
    testing::Values(
        SummaryCase{"NeedYouWinsOverWorking",
                    {"needsInput", "needsInput", "needsInput", "working", "working", "working", "working", "working"},
                    0, ColorScheme::light, "3", orangeLight, "need you"},
        SummaryCase{"WorkingInPrimary", {"working", "idle", "working"}, 0, ColorScheme::light, "2", black, "working"},
        SummaryCase{"AllDone", {"idle", "idle"}, 0, ColorScheme::dark, "0", white, "all done"},
        SummaryCase{"StaleDashStaysOrange", {"needsInput"}, 2000, ColorScheme::dark, "–", orangeDark, "out of date"},
        SummaryCase{"StaleDashInPrimary", {"working"}, 2000, ColorScheme::light, "–", black, "out of date"},
        SummaryCase{"LaterSessionNeedsYou", {"idle", "needsInput"}, 0, ColorScheme::light, "1", orangeLight,
                    "need you"}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

TEST(SmallSummary, FirstTitleIsCutToTwoLinesBelowTwoPointsOfPadding) {
  std::vector<Session> list = withStatuses({"working"});
  list[0].title = "A first session title that is long enough to need three lines or more in the small widget";
  const json tree = widgetTree(entryWith(list), WidgetFamily::systemSmall);
  const json title = *textNode(tree, list[0].title);
  EXPECT_EQ(title["lineLimit"], 2);
  EXPECT_EQ(title["truncated"], true);
  EXPECT_EQ(title["font"]["name"], "Inter-SemiBold");
  // Other content may be padded too, so the match also requires a text as the direct child.
  const json padding = findAll(tree["root"], [](const json& n) {
    return n["type"] == "Padding" && n["children"][0]["type"] == "Text";
  }).front();
  EXPECT_EQ(padding["insets"], json({{"top", 2}, {"leading", 0}, {"bottom", 0}, {"trailing", 0}}));
  // Pushed to the bottom of the content area.
  const ui::Rect content = widgetkit::contentRect(WidgetFamily::systemSmall);
  // The bottom edge, y plus height, is compared because the top moves with the height of the
  // title.
  EXPECT_DOUBLE_EQ(padding["frame"]["y"].get<double>() + padding["frame"]["height"].get<double>(), content.maxY());
}

TEST(SmallSummary, EmptySnapshotShowsTheEmptyStateAtTheBottomLeadingEdge) {
  const json tree = widgetTree(entryWith({}), WidgetFamily::systemSmall);
  EXPECT_EQ(texts(tree), (std::vector<std::string>{"Brellan", "No active sessions"}));
  // The spacing of 3 is what picks the empty state out from the other stacks in the tree.
  const json empty = findAll(tree["root"], [](const json& n) {
    return n["type"] == "VStack" && n["spacing"] == 3;
  }).front();
  // Centring applies inside the stack; the stack itself starts at the leading edge, as its x below
  // shows.
  EXPECT_EQ(empty["alignment"], "center");
  const ui::Rect content = widgetkit::contentRect(WidgetFamily::systemSmall);
  EXPECT_EQ(empty["frame"]["x"], content.x);
  EXPECT_DOUBLE_EQ(empty["frame"]["y"].get<double>() + empty["frame"]["height"].get<double>(), content.maxY());
  EXPECT_EQ(nodesOfType(empty, "Image").front()["systemName"], "moon.zzz");
}

}  // namespace
}  // namespace brellan::testing_views
