#include "host/logic/row_reading.h"

#include "platform/ui/pango/pango_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace brellan::host {
namespace {

using ui::LaidOutNode;

using ui::NodeKind;

// A text measured on one line, cut to a point's width when it is to be truncated.
LaidOutNode text(std::string words, bool truncated = false) {
  ui::TextRequest request;
  request.text = words;
  request.lineLimit = 1;
  if (truncated) request.width = 1;
  LaidOutNode node;
  node.kind = NodeKind::text;
  ui::TextPayload payload;
  payload.text = std::move(words);
  payload.layout = ui::PangoTextLayout::make(request);
  node.payload = std::move(payload);
  return node;
}

LaidOutNode node(NodeKind kind, std::vector<LaidOutNode> children, ui::Rect frame = {}) {
  LaidOutNode made;
  made.kind = kind;
  if (kind == NodeKind::button) made.payload = ui::ButtonPayload{};
  made.frame = frame;
  made.children = std::move(children);
  return made;
}

// A row card as the list lays it out: title line (title, time, pin), status line, question.
LaidOutNode card(const char* title, bool titleCut, const char* question, bool questionCut, double y) {
  return node(NodeKind::background,
              {node(NodeKind::hStack, {node(NodeKind::shape, {}),
                               node(NodeKind::vStack, {node(NodeKind::hStack, {text(title, titleCut), text("1 min. ago"),
                                                                 node(NodeKind::button, {node(NodeKind::image, {})})}),
                                               node(NodeKind::hStack, {text("Needs you"), text("· web-app"), text("3/5")}),
                                               text(question, questionCut)})})},
              ui::Rect{16, y, 332, 50});
}

TEST(RowReading, EachButtonReadsItsCardAndItsCutTexts) {
  const LaidOutNode root = node(NodeKind::vStack, {node(NodeKind::hStack, {text("Copilot"), text("1 needs you")}),
                                           card("Redesign onboarding flow", false, "Keep the skip button?", false, 50),
                                           card("A title far too long for the row", true, "A question cut at two lines", true, 106)});
  const auto rows = rowsOfButtons(root);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_TRUE(rows[0] && rows[1]);
  EXPECT_EQ(rows[0]->name, "Redesign onboarding flow, 1 min. ago, Needs you, · web-app, 3/5, Keep the skip button?")
      << "the header's texts belong to no row";
  EXPECT_EQ(rows[0]->title, "Redesign onboarding flow");
  EXPECT_EQ(rows[0]->tooltip, "") << "nothing is cut";
  EXPECT_EQ(rows[0]->frame.y, 50);
  EXPECT_EQ(rows[1]->tooltip, "A title far too long for the row\nA question cut at two lines");
  EXPECT_EQ(rows[1]->frame.y, 106);
}

TEST(RowReading, OnlyTheCutQuestionStillNamesTheTitleFirst) {
  const auto rows = rowsOfButtons(node(NodeKind::vStack, {card("Short", false, "A long question", true, 0)}));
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
    const auto rows = rowsOfButtons(node(NodeKind::vStack, {card(title.c_str(), true, question.c_str(), true, 0)}));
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
  const auto rows = rowsOfButtons(node(NodeKind::vStack, {card(longest.c_str(), true, "q", false, 0)}));
  ASSERT_TRUE(rows.size() == 1 && rows[0]);
  EXPECT_EQ(rows[0]->title, longest);
}

TEST(RowReading, AButtonOnNoCardHasNoRow) {
  const auto rows = rowsOfButtons(node(NodeKind::vStack, {text("Alone"), node(NodeKind::button, {})}));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_FALSE(rows[0].has_value());
}

}  // namespace
}  // namespace brellan::host
