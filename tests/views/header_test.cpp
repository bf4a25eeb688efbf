// The header's logo, title and badge slot, and the two session counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/view/color.h"
#include "tests/views/widget_tree.h"
#include "views/widget_state.h"

namespace brellan::testing_views {
namespace {

using testing_views::PrintTo;  // cases print as their names

using ui::ColorScheme;
using ui::WidgetFamily;

// Relies on the header being the first HStack of the tree, ahead of those in the rows. A tree
// without an HStack would leave front() nothing to read.
json header(const json& tree) { return nodesOfType(tree["root"], "HStack").front(); }

// The header's texts after the title, in order.
std::vector<std::string> badgeTexts(const json& tree) {
  // Drops the title so that only badge texts remain to compare. The check is an EXPECT because
  // gtest's ASSERT macros need a function returning void; as the test then goes on, the if keeps
  // front() and erase() off an empty list.
  std::vector<std::string> shown = texts(header(tree));
  EXPECT_FALSE(shown.empty());
  if (!shown.empty()) {
    EXPECT_EQ(shown.front(), "Brellan");
    shown.erase(shown.begin());
  }
  return shown;
}

// Each session's id is its index, so ids stay distinct even when statuses repeat.
std::vector<Session> withStatuses(const std::vector<std::string>& statuses) {
  std::vector<Session> list;
  for (std::size_t i = 0; i < statuses.size(); ++i) list.push_back(session(std::to_string(i), statuses[i]));
  return list;
}

// One header to build and the badge texts it should show, left to right. In the cases an age of 0
// is fresh and one of 1501 or more is out of date.
struct BadgeCase {
  const char* name;
  WidgetFamily family;
  std::vector<std::string> statuses;
  double age;
  std::vector<std::string> badges;
};

class HeaderBadges : public testing::TestWithParam<BadgeCase> {};

TEST_P(HeaderBadges, FollowFamilyStalenessAndCounts) {
  const BadgeCase& c = GetParam();
  EXPECT_EQ(badgeTexts(widgetTree(entryWith(withStatuses(c.statuses), c.age), c.family)), c.badges);
}

// BothInOrder lists a working session first yet expects "1 need you" before "2 working", so the
// order of badges does not follow the order of sessions. IdleOnlyHasNone adds "Working" and
// "NEEDSINPUT", which must not count because their case differs.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderBadges,
    testing::Values(
        BadgeCase{"SmallHasNone", WidgetFamily::systemSmall, {"needsInput", "working"}, 0, {}},
        BadgeCase{"SmallStaleHasNone", WidgetFamily::systemSmall, {"needsInput"}, 4000, {}},
        BadgeCase{"StaleReplacesTheCounts", WidgetFamily::systemMedium, {"needsInput", "needsInput"}, 1501,
                  {"Out of date · open the app"}},
        BadgeCase{"NeedYouOnly", WidgetFamily::systemMedium, {"needsInput", "needsInput"}, 0, {"2 need you"}},
        BadgeCase{"WorkingOnly", WidgetFamily::systemLarge, {"idle", "working"}, 0, {"1 working"}},
        BadgeCase{"BothInOrder", WidgetFamily::systemExtraLarge, {"working", "needsInput", "working"}, 0,
                  {"1 need you", "2 working"}},
        BadgeCase{"IdleOnlyHasNone", WidgetFamily::systemMedium, {"idle", "Working", "NEEDSINPUT"}, 0, {}},
        BadgeCase{"NoSessionsHasNone", WidgetFamily::systemMedium, {}, 0, {}},
        BadgeCase{"NotRunningIsOutOfDate", WidgetFamily::systemLarge, {}, 1e9, {"Out of date · open the app"}}),
    [](const testing::TestParamInfo<BadgeCase>& info) { return std::string(info.param.name); });

// The true passed to entryWith asks for the access notice, which takes the place of the list but
// must leave the header's counts alone. This plain TEST can share the suite name because the
// parameterised cases register as Cases/HeaderBadges.
TEST(HeaderBadges, AccessNoticeOverAFreshSnapshotCarriesTheCounts) {
  EXPECT_EQ(badgeTexts(widgetTree(entryWith(withStatuses({"working"}), 0, true), WidgetFamily::systemMedium)),
            std::vector<std::string>{"1 working"});
}

// The expected foregrounds are held as JSON, ready to compare with the dumped tree.
struct TintCase {
  ColorScheme scheme;
  json needYou;
  json working;
};

class BadgeTints : public testing::TestWithParam<TintCase> {};

TEST_P(BadgeTints, NeedYouIsOrangeAndWorkingSecondary) {
  const TintCase& c = GetParam();
  const json tree =
      widgetTree(entryWith(withStatuses({"needsInput", "working"})), WidgetFamily::systemMedium, c.scheme);
  // textNode gives an optional that is dereferenced unchecked, so both badges have to be present:
  // one session of each status makes both counts 1.
  EXPECT_EQ((*textNode(tree, "1 need you"))["foreground"], c.needYou);
  EXPECT_EQ((*textNode(tree, "1 working"))["foreground"], c.working);
}

const ui::Rgba secondaryLight = ui::secondaryColorLight;
const ui::Rgba secondaryDark = ui::secondaryColorDark;

// The orange is spelled out for each scheme, while the working tint is read from the toolkit's own
// secondary colours and follows them if they change.
INSTANTIATE_TEST_SUITE_P(
    Schemes, BadgeTints,
    testing::Values(TintCase{ColorScheme::light, rgba(0.89, 0.43, 0.2),
                             rgba(secondaryLight.r, secondaryLight.g, secondaryLight.b, secondaryLight.a)},
                    TintCase{ColorScheme::dark, rgba(1.0, 0.62, 0.4),
                             rgba(secondaryDark.r, secondaryDark.g, secondaryDark.b, secondaryDark.a)}));

TEST(HeaderLogo, IsAnAccentableEighteenPointMarkInTheSchemesGrey) {
  // The greys are opaque and differ by scheme: 35/255, about 0.137, on light and 0.95 on dark.
  for (const auto& [scheme, grey] : {std::pair{ColorScheme::light, 35.0 / 255}, std::pair{ColorScheme::dark, 0.95}}) {
    const json head = header(widgetTree(entryWith({}), WidgetFamily::systemMedium, scheme));
    // The logo has to be the header's first child. Size and accentable flag sit on the outer
    // Frame, the colour on the Canvas inside it.
    const json frame = head["children"][0];
    EXPECT_EQ(frame["type"], "Frame");
    EXPECT_EQ(frame["frame"]["width"], 18);
    EXPECT_EQ(frame["frame"]["height"], 18);
    EXPECT_EQ(frame["widgetAccentable"], true);
    const json canvas = nodesOfType(frame, "Canvas").front();
    EXPECT_EQ(canvas["foreground"], rgba(grey, grey, grey));
  }
}

TEST(HeaderTitle, IsSemiboldFifteenCentredWithSpacingFive) {
  const json head = header(widgetTree(entryWith({}), WidgetFamily::systemMedium));
  EXPECT_EQ(head["alignment"], "center");
  EXPECT_EQ(head["spacing"], 5);
  const json title = *textNode(head, "Brellan");
  EXPECT_EQ(title["font"]["name"], "Inter-SemiBold");
  EXPECT_EQ(title["font"]["size"], 15);
}

// Counts straight from classifyEntry, without building a tree. Of the seven statuses the two exact
// "needsInput" give 2 and the single "working" gives 1; the variants in other case, "idle" and the
// empty status add to neither.
TEST(SessionCounts, MatchStatusesExactly) {
  WidgetSnapshot snapshot;
  snapshot.sessions = withStatuses({"needsInput", "needsinput", "working", "Working", "idle", "", "needsInput"});
  const EntryState state = classifyEntry(Entry{foundation::Date{0}, snapshot});
  EXPECT_EQ(state.needsInputCount, 2);
  EXPECT_EQ(state.workingCount, 1);
  EXPECT_EQ(classifyEntry(Entry{foundation::Date{0}, emptySnapshot}).needsInputCount, 0);
}

}  // namespace
}  // namespace brellan::testing_views
