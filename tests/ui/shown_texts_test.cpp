// The shown texts beside the hit regions: every text of the tree in painting order, as given (a cut text
// whole, an empty one too), each with its relative time's date when it is one; what a host compares to
// learn whether its picture reads differently at another moment.
#include "platform/ui/output/shown_texts.h"
#include "tests/ui/test_support.h"

#include <memory>
#include <string>
#include <vector>

namespace brellan::ui {
namespace {

using testing::NamedAction;

TEST(ShownTexts, EveryTextInPaintingOrderWithItsRelativeDate) {
  const std::string longTitle = "A title far too long to be shown whole in a card this narrow";
  const View view = VStack(HorizontalAlignment::leading, 4,
                           {HStack(VerticalAlignment::center, 4,
                                   {Text::verbatim("Header"),
                                    Button(std::make_shared<NamedAction>(), Text::verbatim("Refresh"))}),
                            Text::verbatim(longTitle).lineLimit(1).frame(60, 20),
                            Text::verbatim("3 min. ago").relativeTo(foundation::Date{788000000}),
                            Text::verbatim(""),
                            ZStack({Text::verbatim("Under"), Text::verbatim("Over").relativeTo(foundation::Date{-5})})});
  const LaidOutNode root = testing::layoutIn(view, {300, 300});
  EXPECT_EQ(shownTexts(root), (std::vector<ShownText>{{"Header", std::nullopt},
                                                      {"Refresh", std::nullopt},
                                                      {longTitle, std::nullopt},
                                                      {"3 min. ago", 788000000},
                                                      {"", std::nullopt},
                                                      {"Under", std::nullopt},
                                                      {"Over", -5}}));
}

TEST(ShownTexts, AnEmptyTreeShowsNothing) {
  EXPECT_TRUE(shownTexts(testing::layoutIn(Rectangle().fill(Color::white()), {50, 50})).empty());
}

}  // namespace
}  // namespace brellan::ui
