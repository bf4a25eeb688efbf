// The session row: progress, card fill and border, status colours, question, time and pin button.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/view/color.h"
#include "platform/ui/view/text.h"
#include "tests/views/widget_tree.h"
#include "views/row.h"

namespace brellan::testing_views {
namespace {

using testing_views::PrintTo;  // cases print as their names

using ui::ColorScheme;
using ui::WidgetFamily;
using ui::WidgetRenderingMode;

// Lays out a single session row at the fixed time testNow and returns its JSON dump from "root"
// down, which the tests search by node type or exact text. A test builds a session, changes the
// fields it is about, and compares fonts, colours, frames or text counts in the result. Where the
// look depends on several inputs, a case struct feeds a parameterised test. The defaults (medium
// family, no question, light scheme, full colour) decide the expected values in tests that pass
// nothing else. The last test lays out a whole widget instead, to see two rows together.
json rowTree(const Session& s, WidgetFamily family = WidgetFamily::systemMedium, bool showQuestion = false,
             ColorScheme scheme = ColorScheme::light, WidgetRenderingMode mode = WidgetRenderingMode::fullColor) {
  const Row row(s, showQuestion, foundation::Date{testNow});
  return widgetkit::widgetTree(layOut(ui::View(row), family, scheme, mode))["root"];
}

// Gives a resolved colour the same JSON shape as rgba(), so that it compares directly with a fill,
// stroke or foreground in the dump.
json rgbaOf(const ui::Rgba& c) { return rgba(c.r, c.g, c.b, c.a); }

// A pair of counts and the text expected for it; an empty shown means the row must have no
// progress text at all.
struct ProgressCase {
  std::int64_t done;
  std::int64_t total;
  std::optional<std::string> shown;
};

class RowProgress : public testing::TestWithParam<ProgressCase> {};

TEST_P(RowProgress, ShowsDoneOverTotalOnlyForAPositiveTotal) {
  const ProgressCase& c = GetParam();
  Session s = session("1", "working");
  s.activity = "Running tests";
  s.done = c.done;
  s.total = c.total;
  const json row = rowTree(s);
  // Title, time, status text, repository, then the progress when there is one.
  const std::vector<std::string> shown = texts(row);
  // Counting also catches a progress text with unexpected wording, such as "4/0", which a search
  // for one string would miss.
  ASSERT_EQ(shown.size(), c.shown ? 5u : 4u) << ::testing::PrintToString(shown);
  if (c.shown) {
    const json progress = *textNode(row, *c.shown);
    EXPECT_EQ(progress["monospacedDigit"], true);
    EXPECT_EQ(progress["lineLimit"], 1);
  }
}

// The total alone decides. 7 of 5 and -1 of 5 are printed as they stand, without clamping, while
// totals of 0 and -2 hide the progress whatever done is.
INSTANTIATE_TEST_SUITE_P(Counts, RowProgress,
                         testing::Values(ProgressCase{3, 5, "3/5"}, ProgressCase{7, 5, "7/5"},
                                         ProgressCase{-1, 5, "-1/5"}, ProgressCase{0, 1, "0/1"},
                                         ProgressCase{4, 0, std::nullopt}, ProgressCase{1, -2, std::nullopt}));

struct FillCase {
  WidgetRenderingMode mode;
  ColorScheme scheme;
  json fill;
};

class RowCard : public testing::TestWithParam<FillCase> {};

TEST_P(RowCard, FillFollowsModeAndSchemeUnderAThinBorder) {
  const FillCase& c = GetParam();
  const json row = rowTree(session("1", "idle"), WidgetFamily::systemMedium, false, c.scheme, c.mode);
  const std::vector<json> cards = nodesOfType(row, "RoundedRectangle");
  // The card is two shapes of the same type: the filled one comes first in the dump and the
  // stroked border second, so the indexes below depend on that order.
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0]["fill"], c.fill);
  EXPECT_EQ(cards[0]["cornerRadius"], 9);
  EXPECT_EQ(cards[0]["cornerStyle"], "continuous");
  // The border is the primary colour at 6 per cent, resolved for the scheme of the case. Unlike
  // the fill, it is expected to follow the scheme in the accented and vibrant modes too.
  const ui::Rgba primary = ui::Color::primary().opacity(0.06).resolve(c.scheme);
  EXPECT_EQ(cards[1]["stroke"], json({{"color", rgbaOf(primary)}, {"lineWidth", 0.5}}));
  // The card spans the whole row.
  EXPECT_EQ(cards[0]["frame"], row["frame"]);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RowCard,
    testing::Values(FillCase{WidgetRenderingMode::fullColor, ColorScheme::dark, rgba(0.125, 0.125, 0.14)},
                    FillCase{WidgetRenderingMode::fullColor, ColorScheme::light, rgba(1, 1, 1)},
                    FillCase{WidgetRenderingMode::accented, ColorScheme::dark, rgba(1, 1, 1, 0.14)},
                    FillCase{WidgetRenderingMode::accented, ColorScheme::light, rgba(1, 1, 1, 0.14)},
                    FillCase{WidgetRenderingMode::vibrant, ColorScheme::dark, rgba(1, 1, 1, 0.14)},
                    FillCase{WidgetRenderingMode::vibrant, ColorScheme::light, rgba(1, 1, 1, 0.14)}));

// Bar and text colours are separate fields because they can differ: a working session has a blue
// bar beside secondary text.
struct StatusCase {
  std::string status;
  std::string label;
  json bar;
  json labelColor;
};

class RowStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(RowStatus, OnlyNeedsInputColoursTheStatusText) {
  const StatusCase& c = GetParam();
  const json row = rowTree(session("1", c.status));
  const auto label = textNode(row, c.label);
  // Guards the dereference below, and on failure prints the texts the row did show.
  ASSERT_TRUE(label.has_value()) << ::testing::PrintToString(texts(row));
  EXPECT_EQ((*label)["foreground"], c.labelColor);
  const json bar = nodesOfType(row, "Capsule").front();
  EXPECT_EQ(bar["fill"], c.bar);
  EXPECT_EQ(bar["frame"]["width"], 3);
}

// The light variant, because rowTree draws in the light scheme unless told otherwise and RowStatus
// does not choose one.
const json secondary = rgbaOf(ui::secondaryColorLight);

// For working the label is the session's activity; the other three are fixed wording. Case matters
// in the status word: "idle" reads "Done" with a green bar, but "Idle" reads "Closed" with the
// secondary colour for both bar and text.
INSTANTIATE_TEST_SUITE_P(
    Statuses, RowStatus,
    testing::Values(StatusCase{"needsInput", "Needs you", rgba(0.89, 0.43, 0.2), rgba(0.89, 0.43, 0.2)},
                    StatusCase{"working", "Editing files", rgba(62.0 / 255, 115.0 / 255, 224.0 / 255), secondary},
                    StatusCase{"idle", "Done", rgba(44.0 / 255, 150.0 / 255, 124.0 / 255), secondary},
                    StatusCase{"Idle", "Closed", secondary, secondary}));

TEST(RowLines, StatusLineSetsFontAndLineLimitForEveryText) {
  const json row = rowTree(session("1", "working"));
  // The separator belongs to the repository's own text node, so the lookup has to include the dot
  // and the space.
  const json repo = *textNode(row, "· web-app");
  const json status = *textNode(row, "Editing files");
  for (const json& text : {repo, status}) {
    EXPECT_EQ(text["font"], json({{"name", "Inter-Regular"}, {"size", 12}}));
    EXPECT_EQ(text["lineLimit"], 1);
  }
}

TEST(RowLines, QuestionOnlyWhenAskedForAndPresent) {
  Session withQuestion = session("1", "needsInput");
  withQuestion.question = "Should the skip button stay?";
  const Session without = session("2", "needsInput");
  EXPECT_TRUE(textNode(rowTree(withQuestion, WidgetFamily::systemLarge, true), *withQuestion.question));
  EXPECT_FALSE(textNode(rowTree(withQuestion, WidgetFamily::systemLarge, false), *withQuestion.question));
  // The question is asked for but the session has none: title, time, status and repository remain,
  // with no blank fifth text.
  EXPECT_EQ(texts(rowTree(without, WidgetFamily::systemLarge, true)).size(), 4u);
  EXPECT_EQ((*textNode(rowTree(withQuestion, WidgetFamily::systemLarge, true), *withQuestion.question))["lineLimit"],
            2);
}

TEST(RowLines, EmptyTextsTakeNoRoom) {
  Session emptyQuestion = session("1", "needsInput");
  emptyQuestion.question = "";
  const json withEmpty = rowTree(emptyQuestion, WidgetFamily::systemLarge, true);
  const json without = rowTree(session("2", "needsInput"), WidgetFamily::systemLarge, true);
  EXPECT_EQ(texts(withEmpty).size(), 4u) << "an empty question is drawn as if absent";
  // Equal heights show that no spacing is left behind for the empty question, which the text count
  // alone would not reveal.
  EXPECT_EQ(withEmpty["frame"]["height"], without["frame"]["height"]);

  Session noActivity = session("3", "working");
  noActivity.activity = "";
  const json row = rowTree(noActivity);
  const json statusLine = nodesOfType(row, "HStack")[2];  // after the card and title line
  const json repo = *textNode(row, "· web-app");
  EXPECT_EQ(texts(row).size(), 3u) << "title, time and repository";
  // An empty text left in the stack would still be followed by the stack's spacing and push the
  // repository along, so its x has to equal that of the line itself.
  EXPECT_EQ(repo["frame"]["x"], statusLine["frame"]["x"]) << "no separator gap before the repository";
}

TEST(RowLines, SessionFieldsAreIsolatedFromTheTextAroundThem) {
  Session s = session("1", "working", "\xD7\xAA\xD7\x99\xD7\xA7\xD7\x95\xD7\x9F");  // Hebrew
  s.activity = "Editing";
  s.repo = "\xD7\x90\xD7\xA4\xD7\x9C\xD7\x99\xD7\xA7\xD7\xA6\xD7\x99\xD7\x94";  // Hebrew
  s.question = "Keep it?";
  // The texts stay plain in the dump; the session's words are marked isolated, the relative time is the
  // widget's own text, in its own direction.
  const auto shown = [](const json& row) {
    std::vector<std::pair<std::string, bool>> texts;
    // A text node may lack the "isolated" key; value() then yields false, so an unmarked text
    // counts as not isolated.
    for (const json& text : nodesOfType(row, "Text")) texts.emplace_back(text["text"], text.value("isolated", false));
    return texts;
  };
  using Shown = std::vector<std::pair<std::string, bool>>;
  // Comparing the whole list fixes the order of the texts as well as their flags. The middle dot,
  // \xC2\xB7 in UTF-8, shares a node with the repository and so is isolated along with it.
  EXPECT_EQ(shown(rowTree(s, WidgetFamily::systemLarge, true)),
            (Shown{{s.title, true}, {"1 min. ago", false}, {s.activity, true}, {"\xC2\xB7 " + s.repo, true},
                   {*s.question, true}}));
  // The design's own status labels are not isolated.
  for (const char* status : {"needsInput", "idle", "Idle"}) {
    Session other = session("1", status, "Title");
    const auto texts = shown(rowTree(other, WidgetFamily::systemLarge, false));
    // Index 2 is the status text, after title and time, and this check keeps it in range. The
    // working status is left out of the loop because its text comes from the session.
    ASSERT_GE(texts.size(), 3u) << status;
    EXPECT_FALSE(texts[2].second) << status << ": " << texts[2].first;
  }
}

TEST(RowLines, LongTitleStaysOnOneLine) {
  Session s = session("1", "working", "A title far too long to fit on the single line a row gives it, however wide");
  const json row = rowTree(s);
  const json title = *textNode(row, s.title);
  EXPECT_EQ(title["lineLimit"], 1);
  // The line limit would be the same for a short title; this flag shows that the text really was
  // cut.
  EXPECT_EQ(title["truncated"], true);
  EXPECT_EQ(title["font"], json({{"name", "Inter-SemiBold"}, {"size", 14}}));
}

TEST(RowTime, MeasuresUpdatedAtAgainstNow) {
  Session s = session("1", "working");
  // 900 seconds before now is 15 minutes.
  s.updatedAt = foundation::Date{testNow - 900};
  const json time = *textNode(rowTree(s), "15 min. ago");
  EXPECT_EQ(time["lineLimit"], 1);
  // An update time 259200 seconds ahead of now has to read as the future, not be clamped to the
  // present.
  s.updatedAt = foundation::Date{testNow + 3 * 86400};
  EXPECT_TRUE(textNode(rowTree(s), "in 3 days"));
}

TEST(RowSizing, TakesItsIdealHeightAndTheBarSpansTheTextColumn) {
  const json row = rowTree(session("1", "working"));
  // Fixed in the vertical direction only: the row keeps its ideal height while its width still
  // follows the space it is offered.
  EXPECT_EQ(row["type"], "FixedSize");
  EXPECT_EQ(row["vertical"], true);
  EXPECT_EQ(row["horizontal"], false);
  const json column = nodesOfType(row, "VStack").front();
  const json bar = nodesOfType(row, "Capsule").front();
  EXPECT_EQ(bar["frame"]["height"], column["frame"]["height"])
      << "the status bar stretches to the text column: fixedSize lays its child out at the ideal size it measured";
  // The 14 points are the height outside the text column, above and below together.
  EXPECT_DOUBLE_EQ(row["frame"]["height"].get<double>(), column["frame"]["height"].get<double>() + 14);
  // The column starts 20 points in: 3 for the bar's width and 17 for the space on its two sides.
  EXPECT_DOUBLE_EQ(column["frame"]["x"].get<double>() - row["frame"]["x"].get<double>(), 9 + 3 + 8);
}

// The pinned flag has three states, with unset expected to look like false. When symbol is absent,
// label and foreground are not compared.
struct PinCase {
  const char* name;
  WidgetFamily family;
  std::optional<bool> pinned;
  std::string id;
  std::optional<std::string> symbol;  // absent: no button
  std::string label;
  json foreground;
};

class PinButtonLook : public testing::TestWithParam<PinCase> {};

TEST_P(PinButtonLook, FollowsPinnedAndCarriesTheIntent) {
  const PinCase& c = GetParam();
  Session s = session(c.id, "idle");
  s.pinned = c.pinned;
  const json row = rowTree(s, c.family);
  const std::vector<json> buttons = nodesOfType(row, "Button");
  if (!c.symbol) {
    EXPECT_TRUE(buttons.empty());
    return;
  }
  ASSERT_EQ(buttons.size(), 1u);
  const json& button = buttons.front();
  // The whole action is compared, so it must carry the session ID and no other value. An empty ID
  // has to arrive as an empty string, not be dropped.
  EXPECT_EQ(button["action"], json({{"name", "TogglePinIntent"}, {"values", {{"sessionID", c.id}}}}));
  EXPECT_EQ(button["accessibilityLabel"], c.label);
  EXPECT_EQ(button["buttonStyle"], "plain");
  const json image = nodesOfType(button, "Image").front();
  EXPECT_EQ(image["systemName"], *c.symbol);
  EXPECT_EQ(image["font"], json({{"name", "system"}, {"size", 11}, {"weight", "medium"}}));
  EXPECT_EQ(image["foreground"], c.foreground);
}

// Unset and false share the outline pin in secondary at 70 per cent; pinned gets the filled symbol
// in black. The small family has no button even for a pinned session.
INSTANTIATE_TEST_SUITE_P(
    States, PinButtonLook,
    testing::Values(
        PinCase{"Absent", WidgetFamily::systemMedium, std::nullopt, "s-1", "pin", "Pin",
                rgbaOf(ui::Color::secondary().opacity(0.7).resolve(ColorScheme::light))},
        PinCase{"False", WidgetFamily::systemLarge, false, "s-2", "pin", "Pin",
                rgbaOf(ui::Color::secondary().opacity(0.7).resolve(ColorScheme::light))},
        PinCase{"True", WidgetFamily::systemExtraLarge, true, "s-3", "pin.fill", "Unpin", rgba(0, 0, 0)},
        PinCase{"EmptyIdUnchanged", WidgetFamily::systemMedium, true, "", "pin.fill", "Unpin", rgba(0, 0, 0)},
        PinCase{"NoneInSmall", WidgetFamily::systemSmall, true, "s-4", std::nullopt, "", nullptr}),
    [](const testing::TestParamInfo<PinCase>& info) { return std::string(info.param.name); });

// Uses the whole widget because rowTree holds one row. The name can be shared with the fixture,
// since the parameterised cases are registered under States/PinButtonLook.
TEST(PinButtonLook, EachRowCarriesItsOwnSessionID) {
  const json tree = widgetTree(entryWith({session("a", "working"), session("b", "idle")}), WidgetFamily::systemMedium);
  std::vector<std::string> ids;
  for (const json& button : nodesOfType(tree["root"], "Button")) ids.push_back(button["action"]["values"]["sessionID"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace brellan::testing_views
