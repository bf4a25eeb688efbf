// The layout rules, one fixture per row: a view, a proposal, and the exact frames of chosen nodes.
#include "tests/ui/test_support.h"

#include <ostream>

namespace brellan::ui {
namespace {

using testing::at;
using testing::layoutIn;

// Lays out small views in a root rectangle at 0, 0 and compares the frames of chosen nodes with
// expected numbers. A table row holds a function that builds the view, the size offered to it and
// paths to nodes; the test body builds the view, lays it out with a text measurer of exact widths
// and looks up each path. A second table offers a FittingVStack different heights and checks which
// boxes it keeps and what count it gives its overflow view. Single tests at the end cover layout
// priority and a view whose body depends on the environment.
struct ExpectedFrame {
  // Empty for the root itself; {0, 0} is the first child of the root's first child.
  std::vector<std::size_t> path;  // child indices from the root
  // Given in the root's coordinates, not the parent's: in padding_on_chosen_edges the outer node
  // starts at x 36 and the inner box, after 9 of padding, at 45.
  Rect frame;
};

// The rows fill these fields by position, so a field put anywhere but last shifts the values of
// the existing rows.
struct LayoutCase {
  // Doubles as the suffix of the test's name, so GoogleTest needs it unique and made of letters,
  // digits and underscores.
  std::string name;
  // Called in the test body, so setting up the table builds no views.
  std::function<View()> view;
  // The root rectangle's size. A view that comes out smaller or larger is centred in it: 3 wide in
  // 50 starts at (50 - 3) / 2 = 23.5, and 190 wide in 150 at -20.
  Size proposal;
  // Nodes left out of this list go unchecked; vstack_alignment_trailing, for one, names just the
  // second box.
  std::vector<ExpectedFrame> frames;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// LayoutCase.
void PrintTo(const LayoutCase& layoutCase, std::ostream* out) { *out << layoutCase.name; }

// A rectangle alone takes the size it is offered; the fixed frame makes it rigid. The result is a
// frame node with the rectangle as its child, so a path to a box ends at the frame.
View box(double width, double height) { return Rectangle().frame(width, height); }

// At 10 points every character is 5 wide and every line 12.5 tall (testing::fixedAdvanceText).
View text(const char* words) { return Text::verbatim(words).font(Font::system(10)); }

class LayoutTable : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTable, FramesAreExact) {
  const LayoutCase& layoutCase = GetParam();
  // Kept in a local because at returns references into this tree. The fixed-advance measurer makes
  // text widths independent of installed fonts: "Hello world" has 11 characters, so it is 11 * 5 =
  // 55 wide.
  const LaidOutNode root = layoutIn(layoutCase.view(), layoutCase.proposal, testing::fixedAdvanceText());
  for (const ExpectedFrame& expected : layoutCase.frames) {
    // A path that leads nowhere adds a failure and yields the root, so the comparisons below then
    // run against the root's frame.
    const LaidOutNode& node = at(root, expected.path);
    // Lasts for one turn of the loop and adds the node's type to the failures below, which on
    // their own give no hint of the node.
    SCOPED_TRACE(node.typeName());
    // Non-fatal checks, so one run reports each wrong side of a frame and still goes on to the
    // next node.
    EXPECT_DOUBLE_EQ(node.frame.x, expected.frame.x);
    EXPECT_DOUBLE_EQ(node.frame.y, expected.frame.y);
    EXPECT_DOUBLE_EQ(node.frame.width, expected.frame.width);
    EXPECT_DOUBLE_EQ(node.frame.height, expected.frame.height);
  }
}

// Sizes come first, then centring. In text_wraps_at_the_proposed_width, 40 points hold 8
// characters: "aaa bbb" takes 7, so "ccc" moves to a second line, the text is 35 by 25, and in 40
// by 100 it starts at 2.5, 37.5. Padding works on the offer first: side insets of 10 and 20 leave
// the rectangle 70 of 100, and adding them back gives the padded node its 100.
INSTANTIATE_TEST_SUITE_P(
    Rules, LayoutTable,
    ::testing::Values(
        // The stack overflows: the less flexible child takes its equal share first (75), the other its minimum.
        LayoutCase{"hstack_least_flexible_first_overflows_to_175",
                   [] {
                     // The first child could grow to 100 but is offered 150 / 2 = 75. That leaves
                     // 75 for the second, whose minimum of 100 holds, so the stack is 175 wide.
                     // Centred in 150 it starts at -12.5, and its second child at -12.5 + 75 =
                     // 62.5.
                     return View(HStack(VerticalAlignment::center, 0,
                                        {Rectangle().frame({.maxWidth = 100}), Rectangle().frame({.minWidth = 100})}));
                   },
                   {150, 50},
                   {{{}, {-12.5, 0, 175, 50}}, {{0}, {-12.5, 0, 75, 50}}, {{1}, {62.5, 0, 100, 50}}}},
        LayoutCase{"hstack_equal_shares_of_flexible_children",
                   [] { return View(HStack(VerticalAlignment::center, 10, {Rectangle(), Rectangle(), box(30, 10)})); },
                   {130, 20},
                   {{{0}, {0, 0, 40, 20}}, {{1}, {50, 0, 40, 20}}, {{2}, {100, 5, 30, 10}}}},
        LayoutCase{"spacers_share_the_free_length_equally",
                   [] {
                     // The boxes take 20 + 30 = 50 of 200, so each spacer gets 150 / 2 = 75. A
                     // spacer has no size across the stack, hence height 0 at the centre line, y
                     // 5.
                     return View(HStack(VerticalAlignment::center, 0,
                                        {box(20, 10), Spacer(0), box(30, 10), Spacer(0)}));
                   },
                   {200, 10},
                   {{{1}, {20, 5, 75, 0}}, {{2}, {95, 0, 30, 10}}, {{3}, {125, 5, 75, 0}}}},
        LayoutCase{"spacing_lies_between_spacers_too",
                   [] {
                     // Two boxes of 20 and two gaps of 10 leave the spacer 100 - 60 = 40, from 30
                     // to 70, and the last box starts at 80. The stack is as wide as its widest
                     // child, 50, so it starts at x 25.
                     return View(VStack(HorizontalAlignment::leading, 10, {box(50, 20), Spacer(0), box(30, 20)}));
                   },
                   {100, 100},
                   {{{}, {25, 0, 50, 100}}, {{0}, {25, 0, 50, 20}}, {{1}, {25, 30, 0, 40}}, {{2}, {25, 80, 30, 20}}}},
        LayoutCase{"spacer_min_length_is_kept_free",
                   [] { return View(HStack(VerticalAlignment::center, 0, {Rectangle(), Spacer(30)})); },
                   {100, 10},
                   {{{0}, {0, 0, 70, 10}}, {{1}, {70, 5, 30, 0}}}},
        LayoutCase{"spacer_never_below_min_length",
                   [] { return View(HStack(VerticalAlignment::center, 0, {box(80, 10), Spacer(30), box(80, 10)})); },
                   {150, 10},
                   {{{}, {-20, 0, 190, 10}}, {{1}, {60, 5, 30, 0}}, {{2}, {90, 0, 80, 10}}}},
        LayoutCase{"vstack_alignment_trailing",
                   [] { return View(VStack(HorizontalAlignment::trailing, 0, {box(50, 10), box(20, 10)})); },
                   {50, 20},
                   {{{1}, {30, 10, 20, 10}}}},
        LayoutCase{"hstack_alignment_bottom",
                   [] { return View(HStack(VerticalAlignment::bottom, 0, {box(10, 40), box(10, 10)})); },
                   {20, 40},
                   {{{1}, {10, 30, 10, 10}}}},
        LayoutCase{"fixed_frame_places_child_by_alignment",
                   [] { return box(10, 10).frame(40, 30, Alignment::bottomTrailing()); },
                   {40, 30},
                   {{{}, {0, 0, 40, 30}}, {{0}, {30, 20, 10, 10}}}},
        LayoutCase{"fixed_frame_child_may_overflow",
                   [] { return box(60, 10).frame(40, 10); },
                   {40, 10},
                   {{{0}, {-10, 0, 60, 10}}}},
        LayoutCase{"fixed_frame_with_one_dimension_keeps_the_other_proposed",
                   [] { return Rectangle().frame(3, std::nullopt); },
                   {50, 30},
                   {{{}, {23.5, 0, 3, 30}}}},
        LayoutCase{"flexible_frame_infinite_maxima_fill_the_proposal",
                   [] { return box(10, 10).frame({.maxWidth = infinity, .maxHeight = infinity,
                                                  .alignment = Alignment::topLeading()}); },
                   {120, 80},
                   {{{}, {0, 0, 120, 80}}, {{0}, {0, 0, 10, 10}}}},
        LayoutCase{"flexible_frame_minimum_holds_against_small_proposal",
                   [] { return box(10, 10).frame({.minWidth = 40, .minHeight = 40}); },
                   {20, 20},
                   {{{}, {-10, -10, 40, 40}}, {{0}, {5, 5, 10, 10}}}},
        LayoutCase{"flexible_frame_maximum_clamps_the_proposal_to_the_child",
                   [] { return Rectangle().frame({.maxWidth = 30}); },
                   {100, 10},
                   {{{}, {35, 0, 30, 10}}, {{0}, {35, 0, 30, 10}}}},
        LayoutCase{"fixed_size_asks_the_ideal_of_a_flexible_frame",
                   [] { return Rectangle().frame({.idealWidth = 60, .idealHeight = 20}).fixedSize(); },
                   {200, 100},
                   {{{}, {70, 40, 60, 20}}}},
        LayoutCase{"fixed_size_on_one_axis",
                   [] { return Rectangle().fixedSize(false, true); },
                   {100, 50},
                   {{{}, {0, 20, 100, 10}}}},
        LayoutCase{"fixed_size_lays_the_child_out_at_its_measured_size",
                   [] {
                     // The ideal height is the box's 30, and the rectangle must then be laid out
                     // again in that 30. If it kept the answer it gave to the open proposal, its
                     // own ideal of 10, it would not fill the stack.
                     return View(HStack(VerticalAlignment::top, 0, {Rectangle().frame(3, std::nullopt), box(10, 30)}))
                         .fixedSize(false, true);
                   },
                   {100, 100},
                   {{{}, {43.5, 35, 13, 30}}, {{0}, {43.5, 35, 13, 30}}, {{0, 0}, {43.5, 35, 3, 30}}}},
        LayoutCase{"padding_shrinks_the_proposal_and_adds_insets",
                   [] { return Rectangle().padding(EdgeInsets{5, 10, 15, 20}); },
                   {100, 60},
                   {{{}, {0, 0, 100, 60}}, {{0}, {10, 5, 70, 40}}}},
        LayoutCase{"padding_on_chosen_edges",
                   [] { return box(10, 10).padding(EdgeSet::horizontal(), 9).padding(EdgeSet::vertical(), 3); },
                   {100, 100},
                   {{{}, {36, 42, 28, 16}}, {{0}, {36, 45, 28, 10}}, {{0, 0}, {45, 45, 10, 10}}}},
        LayoutCase{"background_takes_the_primary_size",
                   [] { return box(40, 20).background(Rectangle()); },
                   {100, 100},
                   {{{}, {30, 40, 40, 20}}, {{0}, {30, 40, 40, 20}}, {{1}, {30, 40, 40, 20}}}},
        LayoutCase{"overlay_is_aligned_on_the_primary",
                   [] { return box(40, 20).overlay(box(10, 10), Alignment::topTrailing()); },
                   {100, 100},
                   {{{}, {30, 40, 40, 20}}, {{1}, {60, 40, 10, 10}}}},
        LayoutCase{"empty_views_take_no_spacing",
                   [] { return View(VStack(HorizontalAlignment::leading, 10, {box(10, 10), View(), box(10, 10)})); },
                   {10, 30},
                   {{{}, {0, 0, 10, 30}}, {{1}, {0, 20, 10, 10}}}},
        LayoutCase{"for_each_children_join_the_stack",
                   [] {
                     const std::vector<int> items{10, 20};
                     // The two boxes made by ForEach are children 1 and 2 of the stack itself,
                     // with no node between, and take its spacing of 5: 5 + 5 + 10 + 5 + 20 = 45.
                     return View(HStack(VerticalAlignment::top, 5,
                                        {box(5, 5), ForEach(items, [](int n) { return std::to_string(n); },
                                                            [](int n) { return box(n, n); })}));
                   },
                   {45, 20},
                   {{{}, {0, 0, 45, 20}}, {{1}, {10, 0, 10, 10}}, {{2}, {25, 0, 20, 20}}}},
        LayoutCase{"zstack_aligns_every_child",
                   [] { return View(ZStack(Alignment::bottomTrailing(), {box(40, 30), box(10, 10)})); },
                   {100, 100},
                   {{{}, {30, 35, 40, 30}}, {{0}, {30, 35, 40, 30}}, {{1}, {60, 55, 10, 10}}}},
        LayoutCase{"lone_for_each_is_a_centred_vstack_8_apart",
                   [] {
                     const std::vector<int> items{10, 20};
                     // With no stack around it, the ForEach is 10 + 8 + 20 = 38 tall and 20 wide,
                     // so it starts at (100 - 38) / 2 = 31. The second box follows at 31 + 10 + 8
                     // = 49, and the narrower first one is centred at x 45.
                     return View(ForEach(items, [](int n) { return std::to_string(n); }, [](int n) { return box(n, n); }));
                   },
                   {100, 100},
                   {{{}, {40, 31, 20, 38}}, {{0}, {45, 31, 10, 10}}, {{1}, {40, 49, 20, 20}}}},
        // Texts, measured by the fixed-advance measurer.
        LayoutCase{"text_ideal_is_one_line",
                   [] { return text("Hello world"); },
                   {100, 50},
                   {{{}, {22.5, 18.75, 55, 12.5}}}},
        LayoutCase{"text_wraps_at_the_proposed_width",
                   [] { return text("aaa bbb ccc"); },
                   {40, 100},
                   {{{}, {2.5, 37.5, 35, 25}}}},
        LayoutCase{"text_line_limit_keeps_the_longest_start_with_an_ellipsis",
                   [] { return text("aaa bbb ccc").lineLimit(1); },
                   {40, 100},
                   {{{}, {0, 43.75, 40, 12.5}}}},
        LayoutCase{"text_lines_beyond_the_height_are_cut",
                   [] { return text("aaa bbb ccc ddd"); },
                   {40, 20},
                   {{{}, {0, 3.75, 40, 12.5}}}},
        // Narrower than its "…": the text reports the offer, so it cannot push its neighbours.
        LayoutCase{"text_narrower_than_an_ellipsis_takes_the_offer",
                   [] { return text("abc"); },
                   {2, 20},
                   {{{}, {0, 3.75, 2, 12.5}}}},
        LayoutCase{"hstack_texts_the_shorter_first_the_longer_cut",
                   [] { return View(HStack(VerticalAlignment::center, 0, {text("abcd"), text("abcdefgh")})); },
                   {50, 20},
                   {{{}, {0, 3.75, 50, 12.5}}, {{0}, {0, 3.75, 20, 12.5}}, {{1}, {20, 3.75, 30, 12.5}}}},
        LayoutCase{"hstack_text_of_higher_priority_is_served_first",
                   [] {
                     // The second text gets its full 8 * 5 = 40 and leaves 10 for the first, which
                     // wants 20 and is cut. Without the priority, as in the row above, the split
                     // is 20 and 30.
                     return View(HStack(VerticalAlignment::center, 0, {text("abcd"), text("abcdefgh").layoutPriority(1)}));
                   },
                   {50, 20},
                   {{{}, {0, 3.75, 50, 12.5}}, {{0}, {0, 3.75, 10, 12.5}}, {{1}, {10, 3.75, 40, 12.5}}}},
        LayoutCase{"vstack_of_wrapped_text_and_a_box",
                   [] { return View(VStack(HorizontalAlignment::leading, 4, {text("aaa bbb ccc"), box(10, 10)})); },
                   {40, 100},
                   {{{}, {2.5, 30.5, 35, 39}}, {{0}, {2.5, 30.5, 35, 25}}, {{1}, {2.5, 59.5, 10, 10}}}},
        // 30 + 10 + 30 fit in 100, a third box would end at 110; the overflow view ends at 90.
        LayoutCase{"fitting_vstack_stacks_what_fits_then_the_overflow",
                   [] {
                     // The overflow view is the last child, at index 2 right after the two boxes
                     // shown, and starts at 5 + 30 + 10 + 30 + 10 = 85. Its count is ignored here;
                     // the FittingStack tests check it.
                     return View(FittingVStack(HorizontalAlignment::leading, 10,
                                               {box(40, 30), box(40, 30), box(40, 30)},
                                               [](int) { return box(20, 10); }));
                   },
                   {50, 100},
                   {{{}, {5, 5, 40, 90}}, {{0}, {5, 5, 40, 30}}, {{1}, {5, 45, 40, 30}}, {{2}, {5, 85, 20, 10}}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// Four boxes 30 tall, 10 apart (150 in all), and a 10-tall overflow view, in proposals of various heights.
struct FittingCase {
  std::string name;
  std::optional<double> height;  // unspecified: the ideal
  // Out of the four boxes the test builds; the others count as hidden.
  std::size_t boxesShown;
  bool overflowShown;
  int leftOutBefore = 0;  // items past a limit, never laid out
};

void PrintTo(const FittingCase& fittingCase, std::ostream* out) { *out << fittingCase.name; }

class FittingStack : public ::testing::TestWithParam<FittingCase> {};

TEST_P(FittingStack, ShowsTheBoxesThatFitWhollyAndTheOverflowWhenItFits) {
  const FittingCase& c = GetParam();
  // Collects the count passed to each call of the overflow function. The lambda holds a reference
  // to it, so it has to outlive the layout below.
  std::vector<int> counts;
  const View stack = FittingVStack(HorizontalAlignment::leading, 10, {box(40, 30), box(40, 30), box(40, 30), box(40, 30)},
                                   [&counts](int hidden) {
                                     counts.push_back(hidden);
                                     return box(20, 10);
                                   },
                                   c.leftOutBefore);
  // With no height in the row, fixedSize asks the stack for its ideal height in place of the one
  // offered.
  const View view = c.height ? stack : stack.fixedSize();
  // The stand-by height of 10 has no room for even one box of 30, so the ideal case can show all
  // four only if the offer is ignored.
  const LaidOutNode root = layoutIn(view, {40, c.height.value_or(10)});
  // fixedSize adds a node of its own, which makes the stack its first child.
  const LaidOutNode& fitting = c.height ? root : at(root, {0});
  // Fatal, because the checks below read the payload and children of a fitting stack.
  ASSERT_EQ(fitting.kind, NodeKind::fittingVStack);
  // The line counts every item not shown, those past the limit too; it is there only for boxes that
  // do not fit.
  const int hidden = static_cast<int>(4 - c.boxesShown) + (c.overflowShown ? c.leftOutBefore : 0);
  // At height 149 with 5 items past the limit, three boxes are shown and the count is 1 + 5 = 6.
  // At height 5 nothing is shown, not even the line, and the count is still 4.
  EXPECT_EQ(fitting.as<StackPayload>()->hidden, hidden);
  // Fatal too: it ensures that children.back() below has an element to return.
  ASSERT_EQ(fitting.children.size(), c.boxesShown + (c.overflowShown ? 1 : 0));
  if (c.overflowShown) {
    // The width tells the overflow view, 20 wide, from a box, 40 wide.
    EXPECT_DOUBLE_EQ(fitting.children.back().frame.width, 20);
    ASSERT_FALSE(counts.empty());
    // Earlier calls may carry other counts; the last one is held to the number left out.
    EXPECT_EQ(counts.back(), hidden) << "the line shown is the one for the count left out";
  }
  // Limited to the rows where all four boxes fit: when nothing fits there is no line either, but
  // the function may have been asked for one.
  if (!c.overflowShown && c.boxesShown == 4) {
    EXPECT_TRUE(counts.empty()) << "no line when every box fits";
  }
  if (c.height) {
    // An upper bound, since the stack takes just the height of what it shows: at 35 that is the
    // line of 10.
    EXPECT_LE(fitting.frame.height, *c.height) << "never taller than the proposal";
  }
}

// Three boxes end at 3 * 30 + 2 * 10 = 110, and a gap and the line bring that to 130, so 130 keeps
// three boxes and 129 two. At 35 one box would fit alone, but with the line it would end at 50, so
// the box goes and the line stays. At 5 even the line of 10 is too tall.
INSTANTIATE_TEST_SUITE_P(
    Heights, FittingStack,
    ::testing::Values(FittingCase{"room_for_all", 200, 4, false}, FittingCase{"exactly_all", 150, 4, false},
                      FittingCase{"one_short_of_all", 149, 3, true}, FittingCase{"overflow_exactly_fits", 130, 3, true},
                      // After the third box the line would end at 130: the third gives way to it.
                      FittingCase{"a_box_gives_way_to_the_overflow", 129, 2, true},
                      FittingCase{"overflow_counts_items_past_the_limit", 149, 3, true, 5},
                      FittingCase{"past_the_limit_alone_shows_no_overflow", 150, 4, false, 5},
                      FittingCase{"only_the_overflow", 20, 0, true}, FittingCase{"nothing_fits", 5, 0, false},
                      FittingCase{"only_the_overflow_for_one_box", 35, 0, true},
                      FittingCase{"ideal_shows_all", std::nullopt, 4, false}),
    [](const ::testing::TestParamInfo<FittingCase>& info) { return info.param.name; });

TEST(LayoutPriority, HigherPriorityIsServedBeforeFlexibility) {
  // Without priority the rigid box is served first; with priority the flexible one takes all but the
  // other's minimum.
  const View view = HStack(VerticalAlignment::center, 0, {Rectangle(), Rectangle().layoutPriority(1)});
  const LaidOutNode root = layoutIn(view, {100, 10});
  // A plain rectangle can shrink to 0, so nothing is held back for it and the other gets all 100.
  // With equal priorities each would get 50.
  EXPECT_DOUBLE_EQ(at(root, {0}).frame.width, 0);
  EXPECT_DOUBLE_EQ(at(root, {1}).frame.width, 100);
}

struct CustomBox {
  View body(const Environment& environment) const {
    // A default environment takes the second branch, as the test below relies on.
    return environment.widgetFamily == WidgetFamily::systemSmall ? box(10, 10) : box(20, 20);
  }
};

TEST(CustomViews, BodyReadsTheEnvironmentAtLayout) {
  Environment small;
  small.widgetFamily = WidgetFamily::systemSmall;
  // The view is built once, before either environment exists, so the two widths can differ only if
  // the body runs at layout.
  const View view = CustomBox{};
  EXPECT_DOUBLE_EQ(testing::layoutIn(view, {50, 50}, small).frame.width, 10);
  EXPECT_DOUBLE_EQ(testing::layoutIn(view, {50, 50}).frame.width, 20);
}

}  // namespace
}  // namespace brellan::ui
