/*
 * Lays out a Badge with opaque and translucent tints in both colour schemes and compares it with
 * the same text measured on its own. Geometry comes from the frames of the laid-out nodes, styling
 * from the JSON that dumpTree makes of them. findNode picks the label and the capsule out of the
 * tree, so both kinds of check look at the same node.
 */
#include "views/badge.h"

#include "platform/ui/layout/layout.h"
#include "platform/ui/output/tree_dump.h"
#include "platform/ui/pango/pango_text.h"
#include "tests/views/font_set_probe.h"
#include "views/status_palette.h"
#include "views/typography.h"

#include <gtest/gtest.h>

namespace brellan {
namespace {

// Searches depth first, a parent before its children, and gives null when no node has that type.
// The result points into the tree passed in, so that tree has to outlive it.
const ui::LaidOutNode* findNode(const ui::LaidOutNode& node, std::string_view type) {
  if (node.typeName() == type) return &node;
  for (const auto& child : node.children) {
    if (const auto* found = findNode(child, type)) return found;
  }
  return nullptr;
}

TEST(Badge, IsItsTextPlusNineByThreeOnACapsuleOfTheTintAtFourteenPercent) {
  using ui::ColorScheme;
  struct Case {
    const char* text;
    ui::Color tint;
    ColorScheme scheme;
  };
  const Case cases[] = {
      {"3", statusColor(SessionStatus::needsInput, ColorScheme::light), ColorScheme::light},
      {"12 working", statusColor(SessionStatus::working, ColorScheme::dark), ColorScheme::dark},
      {"Out of date · open the app", ui::Color::secondary(), ColorScheme::light},  // translucent tint
      {"header.needYou %lld", ui::Color::sRGB(0.2, 0.4, 0.6, 0.5), ColorScheme::dark},
  };
  for (const auto& c : cases) {
    ui::Environment environment;
    environment.colorScheme = c.scheme;
    environment.textMeasurer = ui::pangoTextMeasurer();
    const ui::LaidOutNode root = ui::layout(Badge{c.text, c.tint}, environment, {0, 0, 400, 100});
    // Measuring with the font the label should use keeps the expected size independent of the
    // font's exact metrics.
    const ui::Size text = testing::measureText(c.text, appFont(12, ui::Font::Weight::semibold))->size();
    const ui::Rgba tint = c.tint.resolve(c.scheme);

    // The padding counts twice: 9 on the left and right make 18, 3 above and below make 6.
    EXPECT_DOUBLE_EQ(root.frame.width, text.width + 18) << c.text;
    EXPECT_DOUBLE_EQ(root.frame.height, text.height + 6) << c.text;

    const auto* label = findNode(root, "Text");
    ASSERT_NE(label, nullptr) << ui::dumpTree(root).dump(2);
    EXPECT_EQ(ui::dumpTree(*label)["text"], c.text);
    EXPECT_EQ(ui::dumpTree(*label)["displayed"], c.text);  // verbatim, never a translation key
    EXPECT_EQ(ui::dumpTree(*label)["font"]["name"], "Inter-SemiBold");
    EXPECT_EQ(ui::dumpTree(*label)["font"]["size"], 12);
    EXPECT_EQ(ui::dumpTree(*label)["foreground"], ui::toJson(tint)) << c.text;
    EXPECT_DOUBLE_EQ(label->frame.x, root.frame.x + 9) << c.text;
    EXPECT_DOUBLE_EQ(label->frame.y, root.frame.y + 3) << c.text;

    const auto* capsule = findNode(root, "Capsule");
    ASSERT_NE(capsule, nullptr) << ui::dumpTree(root).dump(2);
    EXPECT_EQ(capsule->frame, root.frame) << c.text;
    // The 14 percent scales the tint's own alpha instead of replacing it: the last case's 0.5
    // becomes 0.07.
    EXPECT_EQ(ui::dumpTree(*capsule)["fill"], ui::toJson(ui::Rgba{tint.r, tint.g, tint.b, tint.a * 0.14})) << c.text;
    EXPECT_EQ(ui::dumpTree(*capsule)["cornerStyle"], "continuous");
    EXPECT_DOUBLE_EQ(ui::dumpTree(*capsule)["cornerRadius"].get<double>(), root.frame.height / 2) << c.text;
  }
}

}  // namespace
}  // namespace brellan
