// Isolation is an attribute of a text: the string stays plain everywhere it is read (the dump, the
// lines), and only what is handed to Pango carries the marks, closed before a cut's "…".
#include "platform/ui/output/tree_dump.h"
#include "platform/ui/pango/pango_text.h"
#include "platform/ui/text/displayable_text.h"
#include "platform/ui/text/fixed_advance_text_measurer.h"
#include "tests/ui/test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brellan::ui {
namespace {

constexpr const char* fsi = "\xE2\x81\xA8";  // U+2068
constexpr const char* pdi = "\xE2\x81\xA9";  // U+2069
constexpr const char* ellipsis = "\xE2\x80\xA6";
const std::string hebrew = "\xD7\xAA\xD7\x99\xD7\xA7\xD7\x95\xD7\x9F \xD7\x91\xD7\x90\xD7\x92";  // two words

bool hasMarks(const std::string& text) {
  return text.find(fsi) != std::string::npos || text.find(pdi) != std::string::npos;
}

TEST(Isolation, TheDumpCarriesThePlainTextAndSaysWhereItIsIsolated) {
  struct Case {
    const char* name;
    View view;
    std::string text;
    bool isolated;
  };
  const std::vector<Case> cases = {
      {"verbatim", Text::verbatim("Fix the build").isolated(), "Fix the build", true},
      {"argument", Text::localized("\xC2\xB7 %@", Isolated{"web-app"}), "\xC2\xB7 web-app", true},
      {"plain argument", Text::localized("\xC2\xB7 %@", std::string("web-app")), "\xC2\xB7 web-app", false},
      {"not isolated", Text::verbatim("Needs you"), "Needs you", false},
  };
  for (const Case& c : cases) {
    const nlohmann::json dumped = dumpTree(testing::layoutIn(c.view, {300, 40}));
    EXPECT_EQ(dumped["text"], c.text) << c.name;
    EXPECT_EQ(dumped["displayed"], c.text) << c.name;
    EXPECT_EQ(dumped.value("isolated", false), c.isolated) << c.name;
  }
}

TEST(Isolation, FormattingRecordsWhereEachIsolatedArgumentLanded) {
  std::vector<TextRange> isolates;
  const std::string text =
      formatLocalizedKey("%@ on %@ (%lld) %@", {Isolated{"ab"}, std::string("cd"), 7LL, Isolated{"efg"}}, &isolates);
  EXPECT_EQ(text, "ab on cd (7) efg");
  EXPECT_EQ(isolates, (std::vector<TextRange>{{0, 2}, {13, 16}}));
  EXPECT_EQ(localizedString("On %@", {Isolated{"build1"}}), "On build1") << "a plain string for accessibility";
}

TEST(Isolation, MakingATextDisplayableMovesItsRanges) {
  std::vector<TextRange> ranges{{2, 5}, {6, 8}};
  const std::string text = displayableText(std::string("a\0b\0cd\xFF" "ef", 9), ranges);
  // Each NUL and the invalid byte becomes U+FFFD, three bytes.
  EXPECT_EQ(text, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "cd\xEF\xBF\xBD" "ef");
  EXPECT_EQ(ranges, (std::vector<TextRange>{{4, 9}, {10, 14}})) << "\"b\\0c\" and \"\\xFFe\"";
}

TEST(Isolation, TheFixedAdvanceMeasurerGivesTheMarksNoWidth) {
  const FixedAdvanceTextMeasurer measurer;
  TextRequest plain;
  plain.text = "Title";
  plain.font = Font::system(10);
  TextRequest marked = plain;
  marked.text = std::string(fsi) + "Title" + pdi;
  EXPECT_EQ(measurer.measure(marked)->size(), measurer.measure(plain)->size());
  marked.width = plain.width = 20;  // four characters at 5 points, with "…"
  EXPECT_EQ(measurer.measure(marked)->size(), measurer.measure(plain)->size());
}

TEST(Isolation, PangoShapesTheMarksAndACutTextClosesItsIsolateBeforeTheEllipsis) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<TextRange> isolates;
    std::optional<double> width;
    std::string shapedEnd;  // how what Pango draws ends
    bool marked;            // whether Pango is given the marks at all
  };
  const std::string latin = "Redesign the onboarding flow";
  const std::string beside = hebrew + " \xC2\xB7 " + latin;
  const std::vector<Case> cases = {
      {"whole, uncut", hebrew, {{0, hebrew.size()}}, std::nullopt, hebrew + pdi, true},
      {"whole, cut", hebrew, {{0, hebrew.size()}}, 40, std::string(pdi) + ellipsis, true},
      {"argument beside right-to-left text, cut", beside, {{hebrew.size() + 4, beside.size()}}, 120, std::string(pdi) + ellipsis, true},
      // Nothing in the text is written right to left: it reads the same unmarked.
      {"argument, cut", "\xC2\xB7 " + latin, {{3, 3 + latin.size()}}, 60, ellipsis, false},
      {"whole, uncut, nothing right to left", latin, {{0, latin.size()}}, std::nullopt, latin, false},
      {"not isolated, cut", latin, {}, 60, ellipsis, false},
      // Only the start of a title of megabytes reaches the engine, and only it is looked at for marks.
      {"whole, megabytes, cut", std::string(1 << 20, 'a'), {{0, 1 << 20}}, 200, ellipsis, false},
      {"whole, megabytes, right-to-left past the start", std::string(1 << 20, 'a') + hebrew, {{0, (1 << 20) + hebrew.size()}},
       200, ellipsis, false},
      {"argument past the start", std::string(1 << 20, 'a') + "b", {{1 << 20, (1 << 20) + 1}}, 200, ellipsis, false},
  };
  for (const Case& c : cases) {
    TextRequest request;
    request.text = c.text;
    request.isolates = c.isolates;
    request.lineLimit = 1;
    request.width = c.width;
    const auto layout = PangoTextLayout::make(request);
    const std::string& shaped = layout->shapedText();
    ASSERT_GE(shaped.size(), c.shapedEnd.size()) << c.name;
    EXPECT_EQ(shaped.substr(shaped.size() - c.shapedEnd.size()), c.shapedEnd) << c.name << ": " << shaped;
    EXPECT_EQ(shaped.starts_with(fsi), c.marked && c.isolates.front().begin == 0) << c.name;
    EXPECT_EQ(hasMarks(shaped), c.marked) << c.name << ": " << shaped;
    ASSERT_EQ(layout->lines().size(), 1u) << c.name;
    EXPECT_FALSE(hasMarks(layout->lines()[0])) << c.name << ": the lines read plain";
    EXPECT_EQ(layout->truncated(), c.width.has_value()) << c.name;
  }
}

// The marks take no room in Pango either: an isolated text is as wide as the plain one.
TEST(Isolation, PangoGivesTheMarksNoWidth) {
  TextRequest plain;
  plain.text = "Fix dark mode colours " + hebrew;
  TextRequest isolated = plain;
  isolated.isolates = {{0, plain.text.size()}};
  EXPECT_EQ(PangoTextLayout::make(isolated)->size(), PangoTextLayout::make(plain)->size());
}

}  // namespace
}  // namespace brellan::ui
