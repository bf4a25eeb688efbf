// Text measured with a real face: wrapping at the proposed width, the widest line, truncation with "…"
// at the line limit or when the height runs out, and the face lookup with its fallback.
#include "platform/ui/pango/pango_text.h"
#include "tests/ui/test_support.h"

#include <algorithm>
#include <limits>
#include <ostream>

namespace brellan::ui {
namespace {

using testing::dejaVu;

// Lays out text with PangoTextLayout::make, and later as Text views through testing::layoutIn, and
// checks the lines, size, truncation mark and displayed string that come back. Wrapping and
// cutting cases first measure the text unwrapped and take widths as fractions of that, so they do
// not depend on exact font metrics. Two parameterized suites cover ordinary wrapping and megabyte
// texts; the rest handle fallback, localized keys, invalid bytes and right-to-left titles.
const std::string sentence = "The quick brown fox jumps over the lazy dog again and again";
// Three bytes in UTF-8. String sizes here count bytes, so taking the mark off a displayed text
// means removing three, not one.
const std::string ellipsis = "\xE2\x80\xA6";

// Keeps empty pieces: "a\n" gives "a" and "", and an empty text gives one empty line, so the count
// is the number of newlines plus one.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    // On the last piece `end` is npos and the length is huge, which substr clamps to what is left.
    // For "one\ntwo" the calls are substr(0, 3), then from 4 to the end.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// The size test must come first: with a text shorter than the suffix the subtraction would wrap
// around and compare would throw.
bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// An empty optional leaves that constraint open, so request(std::nullopt) asks for the unwrapped
// size that other tests measure against.
TextRequest request(std::optional<double> width, std::optional<int> lineLimit = std::nullopt,
                    std::optional<double> height = std::nullopt) {
  TextRequest r;
  r.text = sentence;
  r.font = dejaVu(12);
  r.width = width;
  r.lineLimit = lineLimit;
  r.height = height;
  return r;
}

TEST(TextLayout, IdealSizeIsOneUnwrappedLine) {
  const auto ideal = PangoTextLayout::make(request(std::nullopt));
  EXPECT_EQ(ideal->lines().size(), 1u);
  EXPECT_EQ(ideal->displayed(), sentence);
  EXPECT_FALSE(ideal->truncated());
  EXPECT_EQ(ideal->resolvedFamily(), "DejaVu Sans");
  EXPECT_GT(ideal->size().width, 200);
  // One line at size 12 must be taller than 12 and lower than 18, which leaves room for the face's
  // own metrics but not for a second line.
  EXPECT_GT(ideal->size().height, 12);
  EXPECT_LT(ideal->size().height, 12 * 1.5);
}

// Width and height are relative, to the unwrapped width and to the height of one line, and become
// real sizes inside the test. An empty lineLimit or heightInLines means that constraint is not
// given.
struct WrapCase {
  std::string name;
  double widthFraction;  // of the ideal width
  std::optional<int> lineLimit;
  std::optional<double> heightInLines;
  std::size_t expectedLines;
  bool truncated;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WrapCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const WrapCase& c, std::ostream* out) { *out << c.name; }

class TextWrapping : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextWrapping, LinesWidthAndTruncation) {
  const WrapCase& c = GetParam();
  // The unwrapped layout supplies both yardsticks: its width is what the fraction applies to, and
  // its height is that of a single line.
  const auto ideal = PangoTextLayout::make(request(std::nullopt));
  const double lineHeight = ideal->size().height;
  const double width = ideal->size().width * c.widthFraction;
  std::optional<double> height;
  if (c.heightInLines) height = *c.heightInLines * lineHeight;
  const auto text = PangoTextLayout::make(request(width, c.lineLimit, height));

  const std::vector<std::string> lines = splitLines(text->displayed());
  EXPECT_EQ(lines.size(), c.expectedLines) << text->displayed();
  EXPECT_EQ(text->lines().size(), c.expectedLines);
  EXPECT_EQ(text->truncated(), c.truncated);
  // The sentence has no ellipsis of its own, so one at the end can only come from cutting, and its
  // presence must agree with truncated().
  EXPECT_EQ(endsWith(text->displayed(), ellipsis), c.truncated) << text->displayed();
  EXPECT_LE(text->size().width, width + 1e-6);
  // The height follows the lines shown, not the height offered: room for 1.5 lines gives one line
  // and reports the height of one.
  EXPECT_NEAR(text->size().height, lineHeight * static_cast<double>(c.expectedLines), 0.01);
  // The reported width is the widest line, not the proposal.
  double widest = 0;
  // Each shown line is measured again alone and unwrapped. A cut line keeps its "…" in this
  // string, so the mark counts towards the width.
  for (const std::string& line : lines) {
    TextRequest one = request(std::nullopt);
    one.text = line;
    widest = std::max(widest, PangoTextLayout::make(one)->size().width);
  }
  EXPECT_NEAR(text->size().width, widest, 1e-6);
  // Every visible word comes from the sentence, in order.
  if (!c.truncated) {
    std::string rejoined;
    // Wrapping takes the space at a break out of the displayed text, so joining with one space
    // must give back the sentence exactly if no word was lost or repeated.
    for (const std::string& line : lines) rejoined += (rejoined.empty() ? "" : " ") + line;
    EXPECT_EQ(rejoined, sentence);
  }
}

// The height rows fix the rounding: 1.5 lines show one whole line, and 0.2 of a line still shows
// one instead of nothing. The names become test names, so they must be unique and use letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextWrapping,
    ::testing::Values(WrapCase{"fits_on_one_line", 1.0, std::nullopt, std::nullopt, 1, false},
                      WrapCase{"wraps_into_two_lines", 0.6, std::nullopt, std::nullopt, 2, false},
                      WrapCase{"wraps_into_four_lines", 0.3, std::nullopt, std::nullopt, 4, false},
                      WrapCase{"line_limit_one_cuts_with_ellipsis", 0.5, 1, std::nullopt, 1, true},
                      WrapCase{"line_limit_two_of_four", 0.3, 2, std::nullopt, 2, true},
                      WrapCase{"line_limit_above_need_changes_nothing", 0.6, 3, std::nullopt, 2, false},
                      WrapCase{"height_for_one_and_a_half_lines_shows_one", 0.3, std::nullopt, 1.5, 1, true},
                      WrapCase{"height_too_small_still_shows_one_line", 0.3, std::nullopt, 0.2, 1, true}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

TEST(TextLayout, ExplicitNewlinesAreLinesAndCountTowardsTheLimit) {
  TextRequest r = request(std::nullopt, 2);
  r.text = "one\ntwo\nthree";
  const auto text = PangoTextLayout::make(r);
  // No width is given, so the limit alone cuts here. The mark joins the end of the last line kept
  // and does not take a line of its own.
  EXPECT_EQ(text->displayed(), "one\ntwo" + ellipsis);
  EXPECT_TRUE(text->truncated());
}

TEST(TextLayout, MissingFaceFallsBackToTheSystemFaceAtTheSameSize) {
  TextRequest missing = request(std::nullopt);
  missing.font = Font::custom("NoSuchFace-Regular", 12);
  TextRequest system = request(std::nullopt);
  system.font = Font::system(12);
  const auto fallback = PangoTextLayout::make(missing);
  const auto reference = PangoTextLayout::make(system);
  EXPECT_EQ(fallback->displayed(), sentence);
  EXPECT_EQ(fallback->resolvedFamily(), reference->resolvedFamily());
  // Equal width and height show that the requested size of 12 survives the change of face; the
  // family name alone would not.
  EXPECT_DOUBLE_EQ(fallback->size().width, reference->size().width);
  EXPECT_DOUBLE_EQ(fallback->size().height, reference->size().height);
}

TEST(TextLayout, MonospacedDigitsGiveEqualWidths) {
  TextRequest ones = request(std::nullopt);
  ones.text = "111";
  ones.monospacedDigit = true;
  TextRequest eights = ones;
  eights.text = "888";
  EXPECT_DOUBLE_EQ(PangoTextLayout::make(ones)->size().width, PangoTextLayout::make(eights)->size().width);
}

TEST(TextView, LaysOutAsMeasuredAndDumpsWhatIsShown) {
  const View text = Text::verbatim(sentence).font(dejaVu(12)).lineLimit(1);
  const LaidOutNode node = testing::layoutIn(text, {120, 100});
  EXPECT_EQ(node.kind, NodeKind::text);
  EXPECT_LE(node.frame.width, 120);
  const TextPayload& shown = *node.as<TextPayload>();
  // The payload keeps the full sentence, while its layout's displayed() holds the shortened one.
  // Code that wants what is on screen has to ask the layout.
  EXPECT_EQ(shown.text, sentence);
  const std::string displayed = shown.layout->displayed();
  EXPECT_TRUE(endsWith(displayed, ellipsis)) << displayed;
  EXPECT_EQ(shown.lineLimit, 1);
  EXPECT_EQ(shown.font, dejaVu(12));
}

TEST(TextView, LocalizedKeysShowTheirLiteralWithTheirArguments) {
  struct Case {
    std::string key;
    std::vector<LocalizedArgument> arguments;
    std::string literal;
  };
  // The numbers cover a value beyond 32 bits and the smallest long long, which has no positive
  // counterpart, so formatting by negating it first would overflow. "100%%" comes with no
  // arguments and must still become "100%", so the key is processed even then.
  const std::vector<Case> cases{
      {"%lld/%lld", {3LL, 5LL}, "3/5"},
      {"%lld/%lld", {-1LL, 5LL}, "-1/5"},
      {"%lld", {9000000000LL}, "9000000000"},
      {"%lld/%lld", {std::numeric_limits<long long>::min(), 5LL}, "-9223372036854775808/5"},  // a plural count too
      {"No active sessions", {}, "No active sessions"},
      {"100%% done", {}, "100% done"},
      // A string argument is data: its own "%lld" or "%@" is shown, never read as a format.
      {"\xC2\xB7 %@", {std::string("50%@ %lld")}, "\xC2\xB7 50%@ %lld"},
      {"%@ and %lld", {3LL}, "%@ and 3"},  // an argument of the wrong kind leaves the specifier as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatLocalizedKey(c.key, c.arguments), c.literal) << c.key;
    EXPECT_EQ(localizedString(c.key, c.arguments), c.literal) << c.key << ": no catalog, so the literal";
  }
  // The view goes through the same formatting, and its payload keeps the unformatted key beside
  // the result.
  const LaidOutNode node = testing::layoutIn(Text::localized("%lld/%lld", 7, 5), {100, 100});
  EXPECT_EQ(node.as<TextPayload>()->text, "7/5");
  EXPECT_EQ(node.as<TextPayload>()->key, "%lld/%lld");
}

}  // namespace
}  // namespace brellan::ui

namespace brellan::ui {
namespace {

// The byte after the character that starts at `at`.
std::size_t afterCharacter(const std::string& text, std::size_t at) {
  // Steps once, then over continuation bytes, those of the form 10xxxxxx. For the bytes D7 AA D7
  // 99 starting at 0, AA is skipped and D7 stops it, giving 2. `at` must lie inside the text:
  // starting at its end would return one past the size.
  do ++at;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
  return at;
}

// Right-to-left titles too: the start of the text lies at the right of a right-to-left run.
TEST(TextLayout, TruncationKeepsTheLongestStartThatFits) {
  // Titles that run left to right, right to left, and each direction with a stretch of the other
  // inside.
  for (const std::string& title : {
           std::string("Redesign onboarding flow for the new accounts"),
           std::string("\u05EA\u05D9\u05E7\u05D5\u05DF \u05D1\u05D0\u05D2 \u05D1\u05DE\u05E1\u05DA "
                       "\u05D4\u05D4\u05E8\u05E9\u05DE\u05D4 \u05E9\u05DC \u05D4\u05DE\u05E9\u05EA\u05DE\u05E9\u05D9\u05DD"),
           std::string("Fix \u05EA\u05D9\u05E7\u05D5\u05DF \u05D1\u05D0\u05D2 in the login page for new accounts"),
           std::string("\u05EA\u05D9\u05E7\u05D5\u05DF API \u05D1\u05DE\u05E1\u05DA \u05D4\u05D4\u05E8\u05E9\u05DE\u05D4 "
                       "\u05E9\u05DC \u05D4\u05DE\u05E9\u05EA\u05DE\u05E9\u05D9\u05DD"),
       }) {
    TextRequest whole;
    whole.text = title;
    whole.font = testing::dejaVu(14);
    const double ideal = PangoTextLayout::make(whole)->size().width;
    for (double fraction : {0.2, 0.35, 0.5, 0.75, 0.95}) {
      TextRequest cut = whole;
      cut.width = ideal * fraction;
      cut.lineLimit = 1;
      const auto text = PangoTextLayout::make(cut);
      // An ASSERT, because the next lines take the ellipsis off the end and would remove real text
      // from an uncut title.
      ASSERT_TRUE(text->truncated()) << title << " at " << fraction;
      const std::string shown = text->displayed();
      const std::string prefix = shown.substr(0, shown.size() - ellipsis.size());
      ASSERT_FALSE(prefix.empty()) << title << " at " << fraction;
      // displayed() is in reading order, not in order of position on screen, so the kept part is
      // compared from byte 0 for right-to-left titles as well.
      ASSERT_EQ(whole.text.compare(0, prefix.size(), prefix), 0) << shown;
      EXPECT_LE(text->size().width, *cut.width);
      // One more character (and "…") would not fit.
      TextRequest longer = whole;
      // Spaces before the cut may have been dropped, and adding back just a space would prove
      // little. If "Redesign" was kept, next moves from 8 to 9 and the text tried is "Redesign
      // o…".
      std::size_t next = prefix.size();
      while (next < whole.text.size() && whole.text[next] == ' ') ++next;
      longer.text = whole.text.substr(0, afterCharacter(whole.text, next)) + ellipsis;
      EXPECT_GT(PangoTextLayout::make(longer)->size().width, *cut.width) << shown;
    }
  }
}

}  // namespace
}  // namespace brellan::ui

#include "platform/ui/output/tree_dump.h"

namespace brellan::ui {
namespace {

TEST(TextView, NulAndInvalidBytesAreReplacedSoTheTextStaysWholeAndDumpable) {
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string given;
    std::string shown;
  };
  // The first row passes a length because a plain literal would end at the NUL. In the second the
  // literal is split, since "\xffcd" would be read as one long escape. In the third, two bytes of
  // an unfinished three-byte character become two replacements, one for each byte.
  const std::vector<Case> cases{
      {std::string("ab\0cd", 5), "ab" + replacement + "cd"},
      {"ab\xff" "cd", "ab" + replacement + "cd"},
      {"\xE2\x80", replacement + replacement},
      {"caf\xC3\xA9 \xC2\xB7 ok", "caf\xC3\xA9 \xC2\xB7 ok"},
  };
  for (const Case& c : cases) {
    const LaidOutNode node = testing::layoutIn(Text::verbatim(c.given).font(testing::dejaVu(12)), {300, 50});
    EXPECT_EQ(node.as<TextPayload>()->layout->displayed(), c.shown);
    // Unlike a cut, which leaves the payload's text whole, this replacement shows in the payload
    // and in the layout alike.
    EXPECT_EQ(node.as<TextPayload>()->text, c.shown);
    // JSON's dump() throws on a string that is not valid UTF-8, so the bytes have to be replaced
    // before the text gets into the tree.
    EXPECT_NO_THROW((void)dumpTree(node).dump());
  }
}

}  // namespace
}  // namespace brellan::ui

namespace brellan::ui {
namespace {

// Texts far longer than anything shows: only what the line limit can show reaches the engine, so the
// cost follows what is shown, not what the file holds; a newline or tab in a one-line text is a space.
struct LongTextCase {
  // maxLines is an upper bound, not an exact count. The test expects truncation throughout, so a
  // row added here needs a text too long for its constraints.
  std::string name;
  std::string text;
  std::optional<int> lineLimit;
  std::optional<double> width;
  std::optional<double> height;
  std::size_t maxLines;
};

// A case is shown by its name: the texts are a megabyte.
void PrintTo(const LongTextCase& c, std::ostream* out) { *out << c.name; }

class LongTexts : public ::testing::TestWithParam<LongTextCase> {};

TEST_P(LongTexts, OnlyWhatCanShowIsLaidOutAndTheCutIsMarked) {
  const LongTextCase& c = GetParam();
  TextRequest r;
  r.text = c.text;
  r.font = testing::dejaVu(12);
  r.lineLimit = c.lineLimit;
  r.width = c.width;
  r.height = c.height;
  const auto text = PangoTextLayout::make(r);
  // The bound is a fixed 100 KiB, about a tenth of these texts, so it fails if the engine is
  // handed the whole input.
  EXPECT_LE(text->laidOutBytes(), 100u * 1024u) << "of " << c.text.size();
  EXPECT_GE(text->lines().size(), 1u);
  EXPECT_LE(text->lines().size(), c.maxLines);
  EXPECT_TRUE(text->truncated());
  EXPECT_TRUE(endsWith(text->displayed(), ellipsis)) << text->displayed().substr(0, 80);
  if (c.width) {
    EXPECT_LE(text->size().width, *c.width + 1e-9);
  }
  // Tabs and newlines turn into spaces under a limit of one; with a higher limit or none, newlines
  // still separate lines.
  if (c.lineLimit == 1) {
    EXPECT_EQ(text->displayed().find_first_of("\t\n\r"), std::string::npos);
  }
}

const std::size_t megabyte = 1u << 20;

// Appends whole pieces, so a multibyte character is never split and the result may run slightly
// over: "word " reaches 1048580 bytes for 1048576 asked. An empty piece would never finish unless
// bytes is 0.
std::string repeated(const std::string& piece, std::size_t bytes) {
  std::string text;
  while (text.size() < bytes) text += piece;
  return text;
}

// The last row gives no limit, width or height and still expects at most 100 lines, so laying out
// must have a ceiling of its own. The multibyte row repeats a two-byte and a four-byte character,
// so a cut made at a plain byte count could land inside one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongTexts,
    ::testing::Values(
        LongTextCase{"megabyte_title_without_a_break", std::string(megabyte, 'a'), 1, 200.0, std::nullopt, 1},
        LongTextCase{"megabyte_title_measured_unwrapped", std::string(megabyte, 'a'), 1, std::nullopt, std::nullopt, 1},
        LongTextCase{"megabyte_of_tabs_on_one_line", std::string(megabyte, '\t') + "x", 1, 200.0, std::nullopt, 1},
        LongTextCase{"megabyte_of_newlines_on_one_line", repeated("a\n", megabyte), 1, 200.0, std::nullopt, 1},
        LongTextCase{"megabyte_question_in_two_lines", std::string(megabyte, 'q'), 2, 200.0, std::nullopt, 2},
        LongTextCase{"megabyte_of_words_in_two_lines", repeated("word ", megabyte), 2, 200.0, std::nullopt, 2},
        LongTextCase{"multibyte_characters", repeated("\xC3\xA9\xF0\x9F\x98\x80", megabyte), 1, 300.0, std::nullopt, 1},
        // The bottom of the millionth line lies beyond an int in Pango units.
        LongTextCase{"million_newlines_without_a_limit", std::string(1000000, '\n') + "x", std::nullopt, 300.0, 100.0,
                     100},
        LongTextCase{"million_newlines_measured_unwrapped", std::string(1000000, '\n') + "x", std::nullopt,
                     std::nullopt, std::nullopt, 100}),
    [](const ::testing::TestParamInfo<LongTextCase>& info) { return info.param.name; });

TEST(TextLayout, OneLineTextsShowTabsAndNewlinesAsSpaces) {
  TextRequest r = request(std::nullopt, 1);
  r.text = "one\ttwo\nthree\r\nfour";
  const auto text = PangoTextLayout::make(r);
  // Each control byte becomes one space, so "\r\n" leaves two and the length stays 19 bytes, which
  // is why laidOutBytes equals the input size.
  EXPECT_EQ(text->displayed(), "one two three  four");
  EXPECT_FALSE(text->truncated());
  EXPECT_EQ(text->laidOutBytes(), r.text.size());
}

}  // namespace
}  // namespace brellan::ui
