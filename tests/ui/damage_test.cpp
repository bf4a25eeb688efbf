// Where two display lists paint differently: a table of frame changes and the areas they damage.
#include "platform/ui/paint/damage.h"
#include "platform/ui/text/fixed_advance_text_measurer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace brellan::ui {
namespace {

DrawCommand fill(Rect rect, Rgba color = {0, 0, 0, 1}) { return {FillCommand{Path::rect(rect), color, {}}}; }

// Measures anew on each call, so two calls with the same words give separate layouts; the
// comparison test below relies on that.
DrawCommand text(const std::string& string, Point origin) {
  static const FixedAdvanceTextMeasurer measurer;
  TextRequest request;
  request.text = string;
  request.font = Font::system(10);
  return {TextCommand{measurer.measure(request)->drawnLines(), origin, {0, 0, 0, 1}, request.font}};
}

// Edges count as inside, so a rectangle is within itself.
bool within(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY();
}

// Two areas that each cover half of the rectangle do not count, even if together they cover it
// all.
bool covers(const std::vector<Rect>& areas, const Rect& rect) {
  for (const Rect& area : areas) {
    if (within(rect, area)) return true;
  }
  return false;
}

// A frame of two rows: each a card, a title, a time and a pin.
DisplayList frame(const std::string& firstTime = "1 min. ago", Rgba firstPin = {0, 0, 1, 1}) {
  // The tests pick commands by position: 0 to 3 are the first row's card, title, time and pin, 4
  // to 7 the second row's.
  return {
      fill({0, 0, 100, 40}, {0.9, 0.9, 0.9, 1}),  text("Title one", {4, 4}),  text(firstTime, {60, 4}),
      fill({88, 20, 8, 12}, firstPin),
      fill({0, 50, 100, 40}, {0.9, 0.9, 0.9, 1}), text("Title two", {4, 54}), text("3 min. ago", {60, 54}),
      fill({88, 70, 8, 12}, {0, 0, 1, 1}),
  };
}

const Rect firstCard{0, 0, 100, 40};
const Rect secondCard{0, 50, 100, 40};

struct Case {
  const char* name;
  DisplayList before;
  DisplayList after;
  std::vector<Rect> mustCover;    // each wholly inside one damaged area
  std::vector<Rect> mustMiss;     // no damaged area reaches into these
  // Compared with whether the damage is empty, so a case that leaves this false must yield at
  // least one area.
  bool none = false;
};

// Touching edges do not count: an area starting at x = 100 does not reach into a card that ends
// there.
bool reaches(const std::vector<Rect>& areas, const Rect& rect) {
  for (const Rect& a : areas) {
    if (a.x < rect.maxX() && rect.x < a.maxX() && a.y < rect.maxY() && rect.y < a.maxY()) return true;
  }
  return false;
}

TEST(Damage, OnlyWhatChangedIsDamaged) {
  DisplayList removed = frame();
  // Moves every later command up by one; comparing position by position would then damage the
  // second row, which the case says must be missed.
  removed.erase(removed.begin() + 3);  // the first pin
  DisplayList added = frame();
  added.push_back(fill({10, 95, 20, 4}));
  DisplayList swapped = frame();
  // The two lists hold equal commands, so the damage must come from their order alone.
  std::swap(swapped[0], swapped[4]);  // two cards trade places in painting order
  DisplayList grouped = frame();
  // Wraps the whole second row: the group begins at index 4, the row moves to 5 to 8, and the end
  // lands at 9.
  grouped.insert(grouped.begin() + 4, DrawCommand{BeginGroupCommand{0.55, std::nullopt}});
  grouped.push_back(DrawCommand{EndGroupCommand{}});
  DisplayList dimmer = grouped;
  // The commands inside stay equal, yet all they paint looks different, so the damage has to come
  // from the group's own bounds.
  std::get<BeginGroupCommand>(dimmer[4].operation).opacity = 0.4;

  // The areas to miss keep some distance from the change, leaving room for a margin: the pin
  // starts at x = 88 and the area beside it ends at 80.
  const std::vector<Case> cases{
      {"identical frames", frame(), frame(), {}, {firstCard, secondCard}, true},
      {"one text's wording", frame(), frame("2 min. ago"), {{60, 4, 50, 12.5}}, {{0, 0, 50, 40}, secondCard}},
      {"a row's pin flipped", frame(), frame("1 min. ago", {1, 0, 0, 1}), {{88, 20, 8, 12}}, {{0, 0, 80, 40}, secondCard}},
      {"a command removed", frame(), removed, {{88, 20, 8, 12}}, {{0, 0, 80, 40}, secondCard}},
      {"a command added", frame(), added, {{10, 95, 20, 4}}, {firstCard, secondCard}},
      {"the painting order of two", frame(), swapped, {firstCard, secondCard}, {}},
      {"the same group at another opacity", grouped, dimmer, {secondCard}, {{0, 0, 100, 38}}},
  };
  for (const Case& c : cases) {
    const std::vector<Rect> damage = damageBetween(c.before, c.after);
    EXPECT_EQ(damage.empty(), c.none) << c.name;
    for (const Rect& rect : c.mustCover) EXPECT_TRUE(covers(damage, rect)) << c.name;
    for (const Rect& rect : c.mustMiss) EXPECT_FALSE(reaches(damage, rect)) << c.name;
  }
}

TEST(Damage, TextsCompareByWhatTheyShowNotByTheirLayoutObject) {
  // Each frame measures its texts afresh: equal lines in the same face are the same command.
  EXPECT_EQ(text("Title", {1, 2}), text("Title", {1, 2}));
  EXPECT_NE(text("Title", {1, 2}), text("Title!", {1, 2}));
  EXPECT_NE(text("Title", {1, 2}), text("Title", {1, 3}));
  DrawCommand bold = text("Title", {1, 2});
  // Changes the font alone and keeps the lines measured in the regular weight, so the font itself
  // must take part in the comparison.
  std::get<TextCommand>(bold.operation).font = Font::system(10, Font::Weight::bold);
  EXPECT_NE(text("Title", {1, 2}), bold);
}

TEST(Damage, AGroupReachesOverAllItHolds) {
  const DisplayList list{DrawCommand{BeginGroupCommand{0.5, std::nullopt}}, fill({0, 0, 10, 10}), fill({50, 50, 10, 10}),
                         DrawCommand{EndGroupCommand{}}};
  const std::vector<Rect> bounds = paintedBounds(list);
  // The group commands paint nothing themselves; their bounds come from the two squares, which
  // span 0 to 60 both ways. Testing for containment lets the bounds be somewhat larger.
  EXPECT_TRUE(within({0, 0, 60, 60}, bounds[0]));
  // Bounds run parallel to the list, so index 3 is the group's end, and a change to either end
  // damages the same area.
  EXPECT_EQ(bounds[0], bounds[3]);
}

}  // namespace
}  // namespace brellan::ui
