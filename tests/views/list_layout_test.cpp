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
                         testing::Values(ListCase{WidgetFamily::systemMedium, {"9", "3"}, false},
                                         ListCase{WidgetFamily::systemLarge, {"9", "3", "7", "1", "8"}, true},
                                         ListCase{WidgetFamily::systemExtraLarge,
                                                  {"9", "3", "7", "1", "8", "2", "6", "4"},
                                                  true}));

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
