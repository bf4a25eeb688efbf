#include "host/logic/row_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace brellan::host {
namespace {

// A row card as the accessibility tree gives it: title line (title, time; the pin is its button), status
// line, question.
ui::AccessibleItem card(const std::string& title, bool titleCut, const std::string& question, bool questionCut,
                        double y, std::size_t button) {
  ui::AccessibleItem item;
  item.frame = {16, y, 332, 50};
  item.texts = {{title, titleCut}, {"1 min. ago"}, {"Needs you"}, {"· web-app"}, {"3/5"}, {question, questionCut}};
  item.buttons = {button};
  return item;
}

ui::AccessibilityTree treeOf(std::vector<ui::AccessibleItem> items) { return {std::move(items)}; }

TEST(RowReading, EachButtonReadsItsCardAndItsCutTexts) {
  const auto rows = rowsOfButtons(treeOf({card("Redesign onboarding flow", false, "Keep the skip button?", false, 50, 0),
                                           card("A title far too long for the row", true, "A question cut at two lines", true, 106, 1)}),
                                   2);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_TRUE(rows[0] && rows[1]);
  EXPECT_EQ(rows[0]->name, "Redesign onboarding flow, 1 min. ago, Needs you, · web-app, 3/5, Keep the skip button?");
  EXPECT_EQ(rows[0]->title, "Redesign onboarding flow");
  EXPECT_EQ(rows[0]->tooltip, "") << "nothing is cut";
  EXPECT_EQ(rows[0]->frame.y, 50);
  EXPECT_EQ(rows[1]->tooltip, "A title far too long for the row\nA question cut at two lines");
  EXPECT_EQ(rows[1]->frame.y, 106);
}

TEST(RowReading, OnlyTheCutQuestionStillNamesTheTitleFirst) {
  const auto rows = rowsOfButtons(treeOf({card("Short", false, "A long question", true, 0, 0)}), 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->tooltip, "Short\nA long question");
}

// A hostile file's texts reach GTK's tooltip, which wraps its whole text at the pointer's first hover
// (seconds for a megabyte without a break, longer for tabs) and makes a window as tall as its lines:
// each text is read as one line of a bounded length, as the row shows it.
TEST(RowReading, HostileTextsAreReadAsOneBoundedLine) {
  const std::string megabyte(1u << 20, 'a');
  const std::string tabs(90000, '\t');
  const std::string newlines(1000000, '\n');
  for (const auto& [name, title, question] : {std::tuple{"megabyte", megabyte, megabyte},
                                              std::tuple{"tabs", tabs + "x", tabs + "y"},
                                              std::tuple{"newlines", "t" + newlines, newlines + "q"}}) {
    SCOPED_TRACE(name);
    const auto rows = rowsOfButtons(treeOf({card(title, true, question, true, 0, 0)}), 1);
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_TRUE(rows[0]);
    for (const std::string& read : {rows[0]->name, rows[0]->title, rows[0]->tooltip}) {
      EXPECT_LE(read.size(), 3u * maxReadCharacters * 4);
      EXPECT_EQ(read.find('\t'), std::string::npos);
    }
    EXPECT_EQ(std::count(rows[0]->tooltip.begin(), rows[0]->tooltip.end(), '\n'), 1) << "title, then the question";
    EXPECT_EQ(rows[0]->title.find('\n'), std::string::npos);
    EXPECT_TRUE(rows[0]->title.ends_with("\xE2\x80\xA6")) << "a cut text ends in an ellipsis";
  }
  // What fits is read as it is.
  const std::string longest(maxReadCharacters, 'b');
  const auto rows = rowsOfButtons(treeOf({card(longest, true, "q", false, 0, 0)}), 1);
  ASSERT_TRUE(rows.size() == 1 && rows[0]);
  EXPECT_EQ(rows[0]->title, longest);
}

TEST(RowReading, AButtonInNoItemHasNoRowAndAnItemWithoutButtonsNamesNone) {
  ui::AccessibleItem header;
  header.texts = {{"Copilot"}, {"1 needs you"}};
  const auto rows = rowsOfButtons(treeOf({header, card("Title", false, "q", false, 50, 1)}), 3);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_FALSE(rows[0].has_value());
  ASSERT_TRUE(rows[1].has_value());
  EXPECT_EQ(rows[1]->title, "Title");
  EXPECT_FALSE(rows[2].has_value());
}

TEST(RowReading, TheItemsLabelsNameWhatTheRowActsOn) {
  ui::AccessibleItem item = card("Fix the build", false, "q", false, 0, 0);
  item.labels = {"Claude Code \xC2\xB7 api, On build1"};
  const auto rows = rowsOfButtons(treeOf({item}), 1);
  ASSERT_TRUE(rows[0]);
  EXPECT_EQ(rows[0]->title, "Fix the build, Claude Code \xC2\xB7 api, On build1");
  EXPECT_TRUE(rows[0]->name.ends_with(", q, Claude Code \xC2\xB7 api, On build1"));
  EXPECT_EQ(rows[0]->tooltip, "Fix the build\nClaude Code \xC2\xB7 api, On build1");
}

}  // namespace
}  // namespace brellan::host
