// Colours resolved for the scheme, inherited styles, effective opacity, and the tree dump's schema.
#include "platform/ui/output/button_regions.h"
#include "platform/ui/output/tree_dump.h"
#include "tests/ui/test_support.h"

namespace brellan::ui {
namespace {

using testing::find;
using testing::layoutIn;

// Lays out small trees and checks the values that reach their nodes: colours for a light or dark
// scheme, fonts, line limits, opacity, labels and the clock. Modifiers set on a container pass
// down to its content, and the one nearest the content wins, while opacity is multiplied. Some
// tests read the nodes directly, others go through the JSON of dumpTree or the button regions of
// hitRegions, where PinAction supplies an id to recognise. The clock test instead records what a
// view's body reads while it is laid out.
Environment scheme(ColorScheme colorScheme) {
  Environment environment;
  environment.colorScheme = colorScheme;
  return environment;
}

TEST(Colors, ResolveForTheScheme) {
  struct Case {
    std::string name;
    Color color;
    ColorScheme scheme;
    Rgba expected;
  };
  // Primary colours are expected as literal black and white, secondary ones through the toolkit's
  // constants, so changing those constants leaves the rows valid. Opacity scales the alpha a
  // colour already has: 0.5 * 0.14 = 0.07, not 0.14.
  const std::vector<Case> cases{
      {"primary light", Color::primary(), ColorScheme::light, {0, 0, 0, 1}},
      {"primary dark", Color::primary(), ColorScheme::dark, {1, 1, 1, 1}},
      {"primary at 0.06", Color::primary().opacity(0.06), ColorScheme::dark, {1, 1, 1, 0.06}},
      {"secondary light", Color::secondary(), ColorScheme::light, secondaryColorLight},
      {"secondary dark", Color::secondary(), ColorScheme::dark, secondaryColorDark},
      {"secondary at 0.7", Color::secondary().opacity(0.7), ColorScheme::light,
       {secondaryColorLight.r, secondaryColorLight.g, secondaryColorLight.b, secondaryColorLight.a * 0.7}},
      {"opacity multiplies", Color::sRGB(0.2, 0.4, 0.6, 0.5).opacity(0.14), ColorScheme::light,
       {0.2, 0.4, 0.6, 0.5 * 0.14}},
      {"white level", Color::sRGBWhite(0.95), ColorScheme::dark, {0.95, 0.95, 0.95, 1}},
      {"exact 255ths", Color::sRGB(112.0 / 255, 162.0 / 255, 1), ColorScheme::dark,
       {0.4392156862745098, 0.6352941176470588, 1.0, 1}},
  };
  for (const Case& c : cases) {
    const Rgba resolved = c.color.resolve(c.scheme);
    // The name is streamed into each check because the loop gives a failure no other hint of its
    // row.
    EXPECT_DOUBLE_EQ(resolved.r, c.expected.r) << c.name;
    EXPECT_DOUBLE_EQ(resolved.g, c.expected.g) << c.name;
    EXPECT_DOUBLE_EQ(resolved.b, c.expected.b) << c.name;
    EXPECT_DOUBLE_EQ(resolved.a, c.expected.a) << c.name;
  }
}

TEST(Styles, HierarchicalSecondaryIsTheCurrentForegroundDimmedAndDiffersFromSecondaryColor) {
  const Color orange = Color::sRGB(0.89, 0.43, 0.2);
  // Three ways to a colour under one orange stack: dimmed from the inherited style, set outright,
  // and inherited as it is. The modifiers add no nodes, so the texts are children 0 to 2 of the
  // root.
  const View view = VStack(HorizontalAlignment::leading, 0,
                           {Text::verbatim("a").foregroundStyle(HierarchicalShapeStyle::secondary),
                            Text::verbatim("b").foregroundStyle(Color::secondary()),
                            Text::verbatim("c")})
                        .foregroundStyle(orange);
  // The orange is fixed and must come out alike in both schemes, while the secondary colour
  // follows the scheme.
  for (ColorScheme colorScheme : {ColorScheme::light, ColorScheme::dark}) {
    const LaidOutNode root = layoutIn(view, {200, 100}, scheme(colorScheme));
    // Taken from the style itself, so the test checks where the factor is applied and not its
    // value.
    const double level = HierarchicalShapeStyle::secondary.opacityFactor();
    // The dimming goes into the alpha; red, green and blue stay those of the inherited orange.
    EXPECT_EQ(dumpTree(root.children[0])["foreground"], toJson(Rgba{0.89, 0.43, 0.2, level}));
    EXPECT_EQ(dumpTree(root.children[1])["foreground"], toJson(Color::secondary().resolve(colorScheme)));
    EXPECT_EQ(dumpTree(root.children[2])["foreground"], toJson(Rgba{0.89, 0.43, 0.2, 1}));
    // Guards the distinction itself: the checks above would also pass if the two colours happened
    // to be equal.
    EXPECT_NE(dumpTree(root.children[0])["foreground"], dumpTree(root.children[1])["foreground"]);
  }
}

TEST(Styles, FontAndLineLimitSetOnAStackReachEveryText) {
  const View view = HStack(VerticalAlignment::center, 4,
                           {Text::verbatim("one"), Text::verbatim("two").font(testing::dejaVu(20))})
                        .font(testing::dejaVu(12))
                        .lineLimit(1);
  const LaidOutNode root = layoutIn(view, {200, 100});
  EXPECT_EQ(dumpTree(root.children[0])["font"]["size"], 12);
  // A font of its own replaces the inherited one, and as the last check shows, leaves the
  // inherited line limit in place.
  EXPECT_EQ(dumpTree(root.children[1])["font"]["size"], 20);
  EXPECT_EQ(dumpTree(root.children[0])["lineLimit"], 1);
  EXPECT_EQ(dumpTree(root.children[1])["lineLimit"], 1);
}

TEST(Opacity, MultipliesDownTheTree) {
  const View view = VStack(HorizontalAlignment::leading, 0,
                           {Rectangle().frame(10, 10).opacity(0.5), Rectangle().frame(10, 10)})
                        .opacity(0.55);
  const LaidOutNode root = layoutIn(view, {100, 100});
  EXPECT_DOUBLE_EQ(root.opacity, 0.55);
  // A node stores the product of the opacities from the root down to itself, here 0.275.
  EXPECT_DOUBLE_EQ(root.children[0].opacity, 0.55 * 0.5);
  // The rectangle inside the frame has no opacity of its own, so it repeats 0.275 and the factor
  // is not applied twice.
  EXPECT_DOUBLE_EQ(root.children[0].children[0].opacity, 0.55 * 0.5);
  EXPECT_DOUBLE_EQ(root.children[1].opacity, 0.55);
}

TEST(Properties, TheInnermostLabelAndAccentChoiceWin) {
  // The modifier written first is the innermost, so "inner" and false are expected although
  // "outer" and true are applied after them.
  const LaidOutNode root = layoutIn(Rectangle()
                                        .accessibilityLabel("inner")
                                        .widgetAccentable(false)
                                        .accessibilityLabel("outer")
                                        .widgetAccentable(true),
                                    {10, 10});
  EXPECT_EQ(root.accessibilityLabel, "inner");
  EXPECT_EQ(root.widgetAccentable, false);
  EXPECT_FALSE(root.accentable);
  // A button without an action still yields a region, which lets this check look at the label
  // alone.
  const auto regions = hitRegions(layoutIn(
      Button(nullptr, Rectangle()).accessibilityLabel("Pin").accessibilityLabel("Row"), {10, 10}));
  ASSERT_EQ(regions.size(), 1u);
  EXPECT_EQ(regions[0].accessibilityLabel, "Pin");
}

// Carries an id in its values, so that two buttons with the same action name can be told apart in
// a dump or a list of regions.
class PinAction : public ButtonAction {
 public:
  explicit PinAction(std::string id) : id_(std::move(id)) {}
  std::string actionName() const override { return "TogglePinIntent"; }
  ActionValues actionValues() const override { return {{"sessionID", id_}}; }

 private:
  std::string id_;
};

TEST(TreeDump, EveryNodeHasTheCommonKeysAndItsTypeKeys) {
  // The modifier written last becomes the root, so the dump nests as Overlay, Background, Padding,
  // VStack. The checks below walk down in that order.
  const View card =
      VStack(HorizontalAlignment::leading, 2,
             {HStack(VerticalAlignment::center, 4,
                     {Text::verbatim("Title").font(testing::dejaVu(14)), Spacer(4),
                      Button(std::make_shared<PinAction>("7"), Image::systemName("pin", nullptr))
                          .buttonStyle(PlainButtonStyle{})
                          .accessibilityLabel("Pin")}),
              Capsule().fill(Color::sRGB(1, 0, 0)).frame(3, std::nullopt)})
          .padding(7)
          .background(RoundedRectangle(Size{9, 9}).fill(Color::white()))
          .overlay(RoundedRectangle(Size{9, 9}).strokeBorder(Color::primary().opacity(0.06), 0.5));
  const nlohmann::json dump = dumpTree(layoutIn(card, {300, 100}));

  // A std::function, because the lambda has to call itself by name. It returns nothing, as the
  // fatal assertions inside require; a failing one leaves that call only, and the test goes on.
  std::function<void(const nlohmann::json&)> checkCommon = [&](const nlohmann::json& node) {
    ASSERT_TRUE(node.contains("type"));
    ASSERT_TRUE(node["frame"].contains("x") && node["frame"].contains("y") && node["frame"].contains("width") &&
                node["frame"].contains("height"))
        << node["type"];
    ASSERT_TRUE(node["opacity"].is_number());
    ASSERT_TRUE(node["children"].is_array());
    for (const auto& child : node["children"]) checkCommon(child);
  };
  checkCommon(dump);

  EXPECT_EQ(dump["type"], "Overlay");
  // Children are in painting order: an overlay comes after its primary view, at index 1, and a
  // background before it, at index 0.
  const nlohmann::json& stroke = dump["children"][1];
  EXPECT_EQ(stroke["type"], "RoundedRectangle");
  EXPECT_EQ(stroke["cornerRadius"], 9);
  EXPECT_EQ(stroke["stroke"]["lineWidth"], 0.5);
  // No scheme was set, and the primary colour comes out black, as in the light scheme.
  EXPECT_EQ(stroke["stroke"]["color"], toJson(Rgba{0, 0, 0, 0.06}));
  const nlohmann::json& background = dump["children"][0];
  EXPECT_EQ(background["type"], "Background");
  EXPECT_EQ(background["children"][0]["fill"], toJson(Rgba{1, 1, 1, 1}));
  const nlohmann::json& padding = background["children"][1];
  EXPECT_EQ(padding["type"], "Padding");
  EXPECT_EQ(padding["insets"]["top"], 7);
  const nlohmann::json& stack = padding["children"][0];
  EXPECT_EQ(stack["type"], "VStack");
  EXPECT_EQ(stack["alignment"], "leading");
  EXPECT_EQ(stack["spacing"], 2);
  const nlohmann::json& line = stack["children"][0];
  EXPECT_EQ(line["alignment"], "center");
  const nlohmann::json& text = line["children"][0];
  for (const char* key : {"text", "displayed", "font", "foreground", "lineLimit"}) {
    EXPECT_TRUE(text.contains(key)) << key;
  }
  // No limit is written as null under a key that is present, so the loop above passes for it as
  // well.
  EXPECT_TRUE(text["lineLimit"].is_null());
  // Index 1 is the spacer. The button style and the label add no nodes, so the button sits
  // directly in the row.
  const nlohmann::json& button = line["children"][2];
  EXPECT_EQ(button["type"], "Button");
  EXPECT_EQ(button["accessibilityLabel"], "Pin");
  EXPECT_EQ(button["action"], (nlohmann::json{{"name", "TogglePinIntent"}, {"values", {{"sessionID", "7"}}}}));
  EXPECT_EQ(button["children"][0]["type"], "Image");
  EXPECT_EQ(button["children"][0]["systemName"], "pin");
  EXPECT_TRUE(button["children"][0].contains("foreground"));
  const nlohmann::json& bar = stack["children"][1];
  EXPECT_EQ(bar["type"], "Frame");
  EXPECT_EQ(bar["children"][0]["type"], "Capsule");
  // A capsule's radius is worked out from its laid-out frame: half of the shorter side, 3 / 2 =
  // 1.5.
  EXPECT_EQ(bar["children"][0]["cornerRadius"], 1.5);
}

TEST(ButtonRegions, CarryFrameActionAndLabel) {
  const View row = HStack(VerticalAlignment::center, 0,
                          {Rectangle().frame(50, 20),
                           Button(std::make_shared<PinAction>("a"), Rectangle().frame(12, 12)).accessibilityLabel("Unpin"),
                           Button(std::make_shared<PinAction>("b"), Rectangle().frame(12, 12))});
  // The row is 50 + 12 + 12 = 74 wide, exactly the offer, so it starts at x 0 and the regions need
  // no centring offset.
  const auto regions = hitRegions(layoutIn(row, {74, 20}));
  // The plain rectangle gives no region. Fatal, since the checks below index the list.
  ASSERT_EQ(regions.size(), 2u);
  // Centred in the height of 20, a button of 12 starts at y 4; the next one begins at 50 + 12 =
  // 62.
  EXPECT_EQ(regions[0].frame, (Rect{50, 4, 12, 12}));
  EXPECT_EQ(regions[0].action->actionValues(), (ActionValues{{"sessionID", "a"}}));
  EXPECT_EQ(regions[0].accessibilityLabel, "Unpin");
  EXPECT_EQ(regions[1].frame, (Rect{62, 4, 12, 12}));
  // A button without a label reports an empty string.
  EXPECT_EQ(regions[1].accessibilityLabel, "");
}

}  // namespace
}  // namespace brellan::ui

namespace brellan::ui {
namespace {

// Reads the clock when its body is evaluated, as the widget's rows do.
struct ReadsNow {
  // A pointer, because body is const and still has to record. The test owns the vector and keeps
  // it alive through the layout.
  std::vector<double>* readings;
  View body(const Environment& environment) const {
    readings->push_back(environment.now().secondsSinceReferenceDate);
    return View();
  }
};

// The clock is an environment value: content reads the one set on its subtree (the innermost), and the
// system's where none is set.
TEST(EnvironmentClock, ContentReadsTheClockSetOnItsSubtree) {
  std::vector<double> readings;
  const auto at = [](double seconds) { return std::make_shared<foundation::FixedClock>(foundation::Date{seconds}); };
  // The first reader has no clock of its own and gets the outer 3, the second has 5 set on itself,
  // and the third gets 7 from the stack around it.
  const View tree = VStack(HorizontalAlignment::leading, 0,
                           {View(ReadsNow{&readings}), View(ReadsNow{&readings}).clock(at(5)),
                            VStack(HorizontalAlignment::leading, 0, {View(ReadsNow{&readings})}).clock(at(7))})
                        .clock(at(3));
  // The returned tree is dropped; the layout is run to evaluate the bodies.
  layoutIn(tree, {100, 100});
  // Comparing the whole vector also shows that each body ran once, in tree order.
  EXPECT_EQ(readings, (std::vector<double>{3, 5, 7}));

  readings.clear();
  // Read before the layout, so it is a lower bound for the reading; equal values pass, as the
  // clock may not have advanced in between.
  const double before = foundation::SystemClock().now().secondsSinceReferenceDate;
  layoutIn(View(ReadsNow{&readings}), {100, 100});
  ASSERT_EQ(readings.size(), 1u);
  EXPECT_GE(readings[0], before);
}

}  // namespace
}  // namespace brellan::ui
