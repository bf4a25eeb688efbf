// The kept picture of a widget: a frame that changes a few things is drawn again only there, and the
// result is pixel for pixel what drawing the new frame whole gives. A new scale, scheme, size or mode
// draws everything.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/widgetkit/retained_picture.h"
#include "platform/widgetkit/widget_sizes.h"
#include "tests/support/bundled_faces.h"
#include "tests/support/golden_image.h"
#include "timeline/sample_snapshot.h"
#include "views/widget_view.h"

namespace brellan {
namespace {

using ui::ColorScheme;
using ui::WidgetFamily;

// Seconds since the start of 2001 in UTC: 788961600 / 86400 = 9131.5 days, which is noon on
// 2026-01-01.
constexpr foundation::Date fixedNow{788961600};

// The entry's date stays at fixedNow whatever the offset; only the clock given to the view moves.
// Two layouts with the same environment can therefore differ only through the snapshot or through
// texts that read the clock.
widgetkit::WidgetLayout laidOut(const WidgetSnapshot& snapshot, double clockOffset, const widgetkit::WidgetEnvironment& environment) {
  const Entry entry{fixedNow, snapshot};
  const auto clock = std::make_shared<foundation::FixedClock>(foundation::Date{fixedNow.secondsSinceReferenceDate + clockOffset});
  return widgetkit::layoutWidget(ui::View(WidgetView(entry)).clock(clock), environment);
}

struct Change {
  const char* name;
  WidgetFamily family;
  ColorScheme scheme;
  int scale;
  // May be empty, as in the two time cases, where only the clock moves; the test checks it before
  // calling.
  std::function<void(WidgetSnapshot&)> edit;
  double clockOffset = 0;  // seconds the rows' clock moves on
};

// googletest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

class RetainedPictureChanges : public testing::TestWithParam<Change> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testsupport::interFacesBundled()); }
};

// Draws the old frame and then the new one into one picture, draws the new frame alone into
// another, and compares the two. Any area missing from the damage leaves old pixels behind and
// shows up as a difference.
TEST_P(RetainedPictureChanges, DrawingOnlyTheDamageGivesTheWholeNewPicture) {
  const Change& c = GetParam();
  const widgetkit::WidgetEnvironment environment{c.family, c.scheme};
  const WidgetSnapshot before = makeSampleSnapshot(fixedNow, fixedNow);
  WidgetSnapshot after = before;
  if (c.edit) c.edit(after);
  const widgetkit::WidgetLayout old = laidOut(before, 0, environment);
  const widgetkit::WidgetLayout changed = laidOut(after, c.clockOffset, environment);

  widgetkit::RetainedPicture kept;
  // Nothing is kept yet, so the first draw has to be whole. It also puts the old frame in place
  // for the next draw to build on.
  EXPECT_TRUE(kept.draw(old, c.scale).whole);
  const widgetkit::RetainedPicture::Redrawn redrawn = kept.draw(changed, c.scale);
  EXPECT_FALSE(redrawn.whole);
  EXPECT_FALSE(redrawn.areas.empty());
  // Areas are summed one by one, so an overlap counts twice. The sum is never less than the
  // surface really covered, which makes the quarter limit strict.
  double damaged = 0;
  for (const ui::Rect& area : redrawn.areas) damaged += area.width * area.height;
  EXPECT_LT(damaged, 0.25 * changed.size.width * changed.size.height) << "a small change redraws a small part";

  widgetkit::RetainedPicture fresh;
  fresh.draw(changed, c.scale);
  const auto partial = testsupport::imageFromSurface(kept.surface());
  const auto whole = testsupport::imageFromSurface(fresh.surface());
  ASSERT_TRUE(partial && whole);
  // A tolerance of 0 lets no channel differ at all, not even by antialiasing at the edge of a
  // redrawn area.
  const testsupport::ImageDifference difference = testsupport::compareImages(*partial, *whole, 0);
  EXPECT_TRUE(difference.sameSize);
  EXPECT_EQ(difference.differingPixels, 0u) << "largest channel difference " << difference.maxChannelDifference;
}

// The cases spread over scales 1, 2 and 3, both families and both schemes. Each edit has to change
// something visible, since the test also demands that the areas are not empty: a sample session
// that was already pinned would break its pin case.
INSTANTIATE_TEST_SUITE_P(
    Frames, RetainedPictureChanges,
    testing::Values(
        Change{"PinFlippedMediumLight2x", WidgetFamily::systemMedium, ColorScheme::light, 2,
               [](WidgetSnapshot& s) { s.sessions[0].pinned = true; }},
        Change{"PinFlippedLargeDark3x", WidgetFamily::systemLarge, ColorScheme::dark, 3,
               [](WidgetSnapshot& s) { s.sessions[1].pinned = true; }},
        Change{"TimeReadsDifferentlyMedium1x", WidgetFamily::systemMedium, ColorScheme::light, 1, nullptr, 5},
        Change{"TimeReadsDifferentlyLarge2x", WidgetFamily::systemLarge, ColorScheme::light, 2, nullptr, 5},
        Change{"SessionAddedLargeLight2x", WidgetFamily::systemLarge, ColorScheme::light, 2,
               [](WidgetSnapshot& s) {
                 // Needs at least three sessions in the sample. The copy gets its own id so that
                 // it counts as a further session and not as the third one again.
                 WidgetSnapshot::Session added = s.sessions[2];
                 added.id = "4";
                 added.title = "Tidy the release notes";
                 s.sessions.push_back(added);
               }}),
    [](const testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

TEST(RetainedPicture, APinPressRedrawsOnlyAroundItsPin) {
  const widgetkit::WidgetEnvironment environment{WidgetFamily::systemMedium, ColorScheme::light};
  WidgetSnapshot snapshot = makeSampleSnapshot(fixedNow, fixedNow);
  const widgetkit::WidgetLayout old = laidOut(snapshot, 0, environment);
  snapshot.sessions[0].pinned = true;
  const widgetkit::WidgetLayout pressed = laidOut(snapshot, 0, environment);
  const std::vector<ui::ButtonRegion> pins = widgetkit::widgetButtons(pressed);
  ASSERT_FALSE(pins.empty());
  // Taken from the pressed layout, with the first button standing for the first session, the one
  // whose pin was flipped.
  const ui::Rect pin = pins[0].frame;
  widgetkit::RetainedPicture kept;
  kept.draw(old, 2);
  const auto redrawn = kept.draw(pressed, 2);
  ASSERT_FALSE(redrawn.whole);
  ASSERT_FALSE(redrawn.areas.empty());
  // Every area must lie within the pin's frame grown by 6 points on each side. A pin from x = 100
  // to 111 allows areas from 94 to 117.
  for (const ui::Rect& area : redrawn.areas) {
    // The symbol, the reach of its strokes and a point for antialiasing, widened to whole points.
    EXPECT_GE(area.x, pin.x - 6);
    EXPECT_GE(area.y, pin.y - 6);
    EXPECT_LE(area.maxX(), pin.maxX() + 6);
    EXPECT_LE(area.maxY(), pin.maxY() + 6);
  }
}

TEST(RetainedPicture, NothingChangedDrawsNothingAndANewSettingDrawsAll) {
  const WidgetSnapshot snapshot = makeSampleSnapshot(fixedNow, fixedNow);
  const widgetkit::WidgetLayout medium = laidOut(snapshot, 0, {WidgetFamily::systemMedium, ColorScheme::light});
  widgetkit::RetainedPicture kept;
  EXPECT_TRUE(kept.draw(medium, 2).whole);
  // The same input is laid out a second time, so the picture has to recognise equal content in a
  // separate layout object.
  const auto same = kept.draw(laidOut(snapshot, 0, {WidgetFamily::systemMedium, ColorScheme::light}), 2);
  EXPECT_FALSE(same.whole);
  EXPECT_TRUE(same.areas.empty());

  struct Setting {
    const char* name;
    widgetkit::WidgetEnvironment environment;
    int scale;
  };
  // Order matters: each setting differs from the one drawn before it in one respect only. Scale
  // goes from 2 to 3, then light to dark, medium to large, and the default mode to vibrant, so
  // each whole redraw has a single cause.
  for (const Setting& s : std::vector<Setting>{
           {"scale", {WidgetFamily::systemMedium, ColorScheme::light}, 3},
           {"scheme", {WidgetFamily::systemMedium, ColorScheme::dark}, 3},
           {"size", {WidgetFamily::systemLarge, ColorScheme::dark}, 3},
           {"mode", {WidgetFamily::systemLarge, ColorScheme::dark, ui::WidgetRenderingMode::vibrant}, 3},
       }) {
    EXPECT_TRUE(kept.draw(laidOut(snapshot, 0, s.environment), s.scale).whole) << s.name;
    // The surface must have been made anew at the new pixel size: a family 300 points wide at
    // scale 3 needs 900 pixels.
    EXPECT_EQ(cairo_image_surface_get_width(kept.surface()),
              static_cast<int>(widgetkit::widgetSize(s.environment.family).width) * s.scale) << s.name;
  }
  // The draw after this repeats the loop's last setting exactly. Without forgetting, it would find
  // nothing changed and would not be whole.
  kept.forget();
  EXPECT_TRUE(kept.draw(laidOut(snapshot, 0, {WidgetFamily::systemLarge, ColorScheme::dark, ui::WidgetRenderingMode::vibrant}), 3).whole);
}

}  // namespace
}  // namespace brellan
