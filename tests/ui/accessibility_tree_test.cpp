// The accessibility tree beside the hit regions: a view marked accessibilityElement(.combine) is one item
// that reads the texts and labels of everything in it, in reading order, and holds the buttons inside
// it by their index among the hit regions; nothing else (a background, a stack) makes an item.
#include "platform/ui/output/accessibility_tree.h"
#include "platform/ui/output/button_regions.h"
#include "tests/ui/test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace brellan::ui {
namespace {

using testing::NamedAction;

// Each pin adds one hit region, so a button's expected index is found by counting the pins before
// it in the view.
View pin(const char* label) {
  return Button(std::make_shared<NamedAction>(), Image::systemName("pin", nullptr)).accessibilityLabel(label);
}

// A card: a title (cut when long), a pin, a second line, an agent's note; as the row builds it.
View card(const std::string& title, bool combined) {
  // The empty text is there to be skipped, and the label sits on the stack, apart from the pin's
  // own label.
  View content = VStack(HorizontalAlignment::leading, 2,
                        {HStack(VerticalAlignment::center, 4, {Text::verbatim(title).lineLimit(1), pin("Pin")}),
                         Text::verbatim("Needs you").lineLimit(1), Text::verbatim("")})
                     .accessibilityLabel("Claude Code")
                     .padding(6)
                     .background(RoundedRectangle(8).fill(Color::white()));
  // The mark goes on outside the padding and the background, so the item's frame takes in both.
  return combined ? content.accessibilityElement(AccessibilityChildBehavior::combine) : content;
}

TEST(AccessibilityTree, EachCombinedViewIsOneItemWithItsTextsLabelsAndButtons) {
  // The pins are numbered down the view: Refresh is 0, the first card's is 1, the second's 2 and
  // the unmarked card's 3.
  const View view = VStack(HorizontalAlignment::leading, 8,
                           {HStack(VerticalAlignment::center, 4, {Text::verbatim("Header"), pin("Refresh")}),
                            card("Redesign onboarding flow", true),
                            card("A title far too long to be shown whole in a card this narrow", true),
                            card("Not marked", false)});
  // At a width of 300 the first title fits on its line and the long one is cut, which the
  // truncated flags below depend on.
  const LaidOutNode root = testing::layoutIn(view, {300, 300});
  const std::vector<ButtonRegion> regions = hitRegions(root);
  // The unmarked card's pin counts here too: a button is a hit region whether or not an item holds
  // it.
  ASSERT_EQ(regions.size(), 4u);
  const AccessibilityTree tree = accessibilityTree(root);
  ASSERT_EQ(tree.items.size(), 2u) << "the header and the unmarked card are no items, though the card has a background";

  const AccessibleItem& first = tree.items[0];
  EXPECT_EQ(first.texts, (std::vector<AccessibleText>{{"Redesign onboarding flow", false}, {"Needs you", false}}))
      << "empty texts are not read";
  EXPECT_EQ(first.labels, std::vector<std::string>{"Claude Code"}) << "the button's own label names the button";
  EXPECT_EQ(first.buttons, std::vector<std::size_t>{1});
  const LaidOutNode* background = testing::find(root, "Background");
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(first.frame, background->frame) << "the item is the view it was set on";
  // Follows the index back from the item to its region; an index counted within the card would be
  // 0 and lead to "Refresh".
  EXPECT_EQ(regions[first.buttons[0]].accessibilityLabel, "Pin");

  const AccessibleItem& second = tree.items[1];
  // Two texts again, so the cut title still counts as one text and the empty one is left out here
  // too.
  ASSERT_EQ(second.texts.size(), 2u);
  EXPECT_TRUE(second.texts[0].truncated);
  EXPECT_EQ(second.texts[0].text, "A title far too long to be shown whole in a card this narrow") << "as given, not as drawn";
  EXPECT_EQ(second.buttons, std::vector<std::size_t>{2});
  // The stack's spacing of 8 keeps the cards apart, so the comparison can be strict.
  EXPECT_GT(second.frame.y, first.frame.maxY());
}

TEST(AccessibilityTree, AnItemInsideAnotherIsReadByBothAndHoldsItsOwnButtons) {
  // The inner pin comes before "Other" in the view, which makes them hit regions 0 and 1.
  const View inner = VStack(HorizontalAlignment::leading, 2, {Text::verbatim("Inner"), pin("Pin")})
                         .accessibilityElement(AccessibilityChildBehavior::combine);
  const View outer = VStack(HorizontalAlignment::leading, 2, {Text::verbatim("Outer"), inner, pin("Other")})
                         .accessibilityElement(AccessibilityChildBehavior::combine);
  const AccessibilityTree tree = accessibilityTree(testing::layoutIn(outer, {120, 120}));
  ASSERT_EQ(tree.items.size(), 2u);
  // The outer item comes first and repeats the inner text after its own, in reading order.
  EXPECT_EQ(tree.items[0].texts, (std::vector<AccessibleText>{{"Outer", false}, {"Inner", false}}));
  // Texts are shared but buttons are not: the inner pin, 0, is missing here because the nearest
  // enclosing item holds it.
  EXPECT_EQ(tree.items[0].buttons, std::vector<std::size_t>{1});
  EXPECT_EQ(tree.items[1].texts, (std::vector<AccessibleText>{{"Inner", false}}));
  EXPECT_EQ(tree.items[1].buttons, std::vector<std::size_t>{0});
}

}  // namespace
}  // namespace brellan::ui
