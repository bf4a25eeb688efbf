// The session lists of the medium, large and extra-large families, and the notices' children.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/widgetkit/widget_sizes.h"
#include "tests/views/widget_tree.h"

namespace brellan::testing_views {
namespace {

using testing_views::PrintTo;  // cases print as their names

using ui::WidgetFamily;

std::vector<Session> nineSessions() {
  std::vector<Session> list;
  // Stored order differs from id order and pinning: the list shows a plain prefix.
  for (const char* id : {"9", "3", "7", "1", "8", "2", "6", "4", "5"}) {
    Session s = session(id, "needsInput", std::string("Task ") + id);
    s.question = std::string("Question ") + id + "?";
    s.pinned = std::string(id) == "1";
    list.push_back(s);
  }
  return list;
}

std::vector<std::string> rowIDs(const json& tree) {
  std::vector<std::string> ids;
  for (const json& row : rows(tree)) ids.push_back(row["id"]);
  return ids;
}

struct ListCase {
  WidgetFamily family;
  std::vector<std::string> ids;
  bool questions;
};

class SessionList : public testing::TestWithParam<ListCase> {};

TEST_P(SessionList, ShowsAPrefixInStoredOrderWithQuestionsInTheLargerFamilies) {
  const ListCase& c = GetParam();
  const json tree = widgetTree(entryWith(nineSessions()), c.family);
  EXPECT_EQ(rowIDs(tree), c.ids);
  EXPECT_EQ(textNode(tree, "Question 9?").has_value(), c.questions);
  // The rows sit directly under the header, 8 points apart.
  const std::vector<json> shown = rows(tree);
  for (std::size_t i = 1; i < shown.size(); ++i) {
    EXPECT_DOUBLE_EQ(shown[i]["frame"]["y"].get<double>(),
                     shown[i - 1]["frame"]["y"].get<double>() + shown[i - 1]["frame"]["height"].get<double>() + 8);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, SessionList,
                         // Four rows with questions are all the larger families have room for.
                         testing::Values(ListCase{WidgetFamily::systemMedium, {"9", "3"}, false},
                                         ListCase{WidgetFamily::systemLarge, {"9", "3", "7", "1"}, true},
                                         ListCase{WidgetFamily::systemExtraLarge, {"9", "3", "7", "1"}, true}));

struct OverflowCase {
  const char* name;
  WidgetFamily family;
  std::string sessions;  // one letter per session: q with a question, n without
  bool badges;           // sessions that need the user (two badges' height) or idle ones (no badge)
  std::size_t rows;
  std::optional<int> more;  // the count of the "+N more" line, when it is shown
};

class ListOverflow : public testing::TestWithParam<OverflowCase> {};

// Rows are 47.5 points tall, 64 with a one-line question; the content area is 138 points tall in the
// medium family and 350 in the larger ones.
TEST_P(ListOverflow, HeaderStaysOnTopAndOnlyWholeRowsAreDrawn) {
  const OverflowCase& c = GetParam();
  std::vector<Session> list;
  for (std::size_t i = 0; i < c.sessions.size(); ++i) {
    Session s = session(std::to_string(i), c.badges ? "needsInput" : "idle", "Task " + std::to_string(i));
    if (c.sessions[i] == 'q') s.question = "Which of the two layouts should stay?";
    list.push_back(s);
  }
  const json tree = widgetTree(entryWith(list), c.family);
  const ui::Rect content = widgetkit::contentRect(c.family);

  const json header = nodesOfType(tree["root"], "HStack").front();
  EXPECT_EQ(header["frame"]["y"], content.y);
  EXPECT_EQ(nodesOfType(header, "Background").size(), c.badges ? 1u : 0u);
  EXPECT_EQ(rows(tree).size(), c.rows);
  const std::vector<json> more = findAll(tree["root"], [](const json& n) { return n.value("key", "") == "+%lld more"; });
  ASSERT_EQ(more.size(), c.more ? 1u : 0u);
  if (c.more) {
    EXPECT_EQ(more.front()["text"], "+" + std::to_string(*c.more) + " more");
    EXPECT_EQ(more.front()["font"], json({{"name", "system"}, {"size", 11}, {"weight", "regular"}}));
    EXPECT_EQ(more.front()["foreground"], rgba(0, 0, 0, 0.5)) << "the secondary style";
  }
  for (const char* drawn : {"Text", "Capsule", "RoundedRectangle", "Image", "Canvas"}) {
    for (const json& node : nodesOfType(tree["root"], drawn)) {
      const json& f = node["frame"];
      const double x = f["x"], y = f["y"], width = f["width"], height = f["height"];
      EXPECT_TRUE(x >= content.x - 1e-9 && y >= content.y - 1e-9 && x + width <= content.maxX() + 1e-9 &&
                  y + height <= content.maxY() + 1e-9)
          << drawn << " " << f.dump() << " leaves the content area";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    FamiliesAndRows, ListOverflow,
    testing::Values(
        // The list of the design: the medium family's two rows fit under the badges.
        OverflowCase{"MediumTwoUnderBadges", WidgetFamily::systemMedium, "nn", true, 2, std::nullopt},
        OverflowCase{"MediumNine", WidgetFamily::systemMedium, "nnnnnnnnn", true, 2, std::nullopt},
        OverflowCase{"LargeFiveWithoutQuestions", WidgetFamily::systemLarge, "nnnnn", false, 5, std::nullopt},
        // Sessions past the limit alone bring no line; once rows are left out for room, the line counts
        // every session not shown, past the limit too.
        OverflowCase{"LargeNineWithoutQuestions", WidgetFamily::systemLarge, "nnnnnnnnn", true, 5, std::nullopt},
        OverflowCase{"LargeFiveWithQuestions", WidgetFamily::systemLarge, "qqqqq", true, 4, 1},
        OverflowCase{"LargeEightWithQuestions", WidgetFamily::systemLarge, "qqqqqqqq", true, 4, 4},
        OverflowCase{"LargeNineWithQuestions", WidgetFamily::systemLarge, "qqqqqqqqq", true, 4, 5},
        OverflowCase{"ExtraLargeFourWithQuestions", WidgetFamily::systemExtraLarge, "qqqq", true, 4, std::nullopt},
        OverflowCase{"ExtraLargeSevenWithoutQuestions", WidgetFamily::systemExtraLarge, "nnnnnnn", false, 5, 2},
        OverflowCase{"ExtraLargeEightWithQuestions", WidgetFamily::systemExtraLarge, "qqqqqqqq", true, 4, 4},
        OverflowCase{"ExtraLargeNineWithQuestions", WidgetFamily::systemExtraLarge, "qqqqqqqqq", true, 4, 5},
        // Five rows leave 2.6 points, too little for the line: the fifth row gives way to it.
        OverflowCase{"ExtraLargeNoRoomForTheLine", WidgetFamily::systemExtraLarge, "qqqnnn", true, 4, 2}),
    [](const testing::TestParamInfo<OverflowCase>& info) { return std::string(info.param.name); });

TEST(SessionList, EmptyStateStandsCentredUnderTheHeader) {
  for (const WidgetFamily family : {WidgetFamily::systemMedium, WidgetFamily::systemExtraLarge}) {
    const json tree = widgetTree(entryWith({}), family);
    EXPECT_EQ(texts(tree), (std::vector<std::string>{"Brellan", "No active sessions"}));
    const json empty = findAll(tree["root"], [](const json& n) {
      return n["type"] == "VStack" && n["spacing"] == 3;
    }).front();
    const json header = nodesOfType(tree["root"], "HStack").front();
    const ui::Rect content = widgetkit::contentRect(family);
    const double headerBottom = header["frame"]["y"].get<double>() + header["frame"]["height"].get<double>();
    const double middleBelowHeader = (headerBottom + 8 + content.maxY()) / 2;
    EXPECT_NEAR(empty["frame"]["x"].get<double>() + empty["frame"]["width"].get<double>() / 2, content.midX(), 0.5);
    EXPECT_NEAR(empty["frame"]["y"].get<double>() + empty["frame"]["height"].get<double>() / 2, middleBelowHeader, 0.5);
  }
}

struct NoticeCase {
  const char* name;
  Entry entry;
  std::vector<std::string> texts;
  std::string icon;
};

class Notice : public testing::TestWithParam<NoticeCase> {};

TEST_P(Notice, StacksIconTitleAndMessageInTheMiddle) {
  const NoticeCase& c = GetParam();
  const json tree = widgetTree(c.entry, WidgetFamily::systemLarge);
  EXPECT_EQ(texts(tree), c.texts);
  const json icon = nodesOfType(tree["root"], "Image").front();
  EXPECT_EQ(icon["systemName"], c.icon);
  EXPECT_EQ(icon["font"]["size"], 20);
  const json message = *textNode(tree, c.texts.back());
  EXPECT_EQ(message["lineLimit"], 3);
  EXPECT_EQ(message["font"]["size"], 12);
  const json title = *textNode(tree, c.texts[c.texts.size() - 2]);
  EXPECT_EQ(title["font"]["name"], "Inter-SemiBold");
  EXPECT_EQ(title["font"]["size"], 15);
  // Two spacers share the height under the header.
  const std::vector<json> spacers = findAll(tree["root"], [](const json& n) {
    return n["type"] == "Spacer" && n["minLength"] == 0 && n["frame"]["height"] > 1;
  });
  ASSERT_EQ(spacers.size(), 2u);
  EXPECT_DOUBLE_EQ(spacers[0]["frame"]["height"].get<double>(), spacers[1]["frame"]["height"].get<double>());
}

INSTANTIATE_TEST_SUITE_P(
    States, Notice,
    testing::Values(NoticeCase{"AllowAccess", entryWith({}, 0, true),
                               {"Brellan", "Allow access", "Open Brellan and choose your .copilot folder."},
                               "lock"},
                    NoticeCase{"NotRunning", entryWith({}, 3000),
                               {"Brellan", "Out of date · open the app", "Not running",
                                "Open Brellan to see your sessions."},
                               "moon.zzz"}),
    [](const testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

TEST(Notice, MessageFitsItsThreeLinesInTheNarrowestFamily) {
  // The notice's messages are the view's own texts; in systemSmall the access message wraps but is not cut.
  const json tree = widgetTree(entryWith({}, 0, true), WidgetFamily::systemSmall);
  const json message = *textNode(tree, "Open Brellan and choose your .copilot folder.");
  EXPECT_EQ(message["lineLimit"], 3);
  EXPECT_EQ(message["truncated"], false);
}

}  // namespace
}  // namespace brellan::testing_views
