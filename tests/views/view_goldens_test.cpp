// Rendered pixels of the logo, badges, symbols and a simple card, compared with tests/goldens.
// Regenerate with BRELLAN_UPDATE_GOLDENS=1 after a deliberate change, and look at every image.
#include "platform/ui/output/render_view.h"
#include "platform/ui/ui.h"
#include "tests/support/bundled_faces.h"
#include "tests/support/golden_image.h"
#include "views/badge.h"
#include "views/logo_mark.h"
#include "views/status_palette.h"
#include "views/symbols/symbol_image.h"
#include "views/typography.h"

#include <gtest/gtest.h>

namespace brellan {
namespace {

using ui::ColorScheme;
using Weight = ui::Font::Weight;

class ViewGoldens : public ::testing::Test {
 protected:
  // Text would fall back to another face without the bundled Inter files, and the images would
  // then differ for reasons unrelated to the views.
  static void SetUpTestSuite() { ASSERT_TRUE(testsupport::interFacesBundled()); }

  // Renders the view and hands the pixels to the golden comparison. The size is in points and the
  // scale multiplies it, so {200, 80} at 2 gives 400 by 160 pixels. The suffix in the golden's
  // name, such as "@2x", is plain text and must be kept in step with the scale by hand. A failed
  // rendering is reported under that name.
  static ::testing::AssertionResult matches(const ui::View& view, ColorScheme scheme, ui::Size size, double scale,
                                            std::string_view golden) {
    ui::Environment environment;
    // Adaptive colours such as secondary resolve through this environment. Colours from
    // statusColor were already chosen by the caller, who must use the same scheme.
    environment.colorScheme = scheme;
    const ui::SurfacePtr surface = ui::renderViewToImage(view, environment, size, scale);
    const auto image = testsupport::imageFromSurface(surface.get());
    if (!image) return ::testing::AssertionFailure() << golden << ": rendering failed";
    return testsupport::matchesGolden(*image, golden);
  }

  static ui::View onBackground(ui::View content, ColorScheme scheme) {
    const ui::Color paper = scheme == ColorScheme::dark ? ui::Color::sRGBWhite(0.11) : ui::Color::sRGBWhite(1.0);
    // The frame comes before the background, so the paper fills the whole image. In the other
    // order it would cover only the content's own size.
    return content.frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity})
        .background(ui::Rectangle().fill(paper));
  }
};

TEST_F(ViewGoldens, LogoMark) {
  // Drawn without paper, so this golden also holds the transparent surroundings of the mark, 54 by
  // 54 pixels in all.
  EXPECT_TRUE(matches(ui::View(LogoMark()).frame(18, 18), ColorScheme::light, {18, 18}, 3, "logo-18-light@3x"));
  EXPECT_TRUE(matches(onBackground(ui::View(LogoMark()).frame(36, 36), ColorScheme::dark), ColorScheme::dark,
                      {44, 44}, 2, "logo-36-dark@2x"));
  // Wider than tall: sized by the width, so it keeps its round shape and overflows nothing but the frame.
  EXPECT_TRUE(matches(ui::View(LogoMark()).frame(48, 24).foregroundStyle(statusColor(SessionStatus::working, ColorScheme::light)),
                      ColorScheme::light, {48, 48}, 2, "logo-wide-tinted@2x"));
}

TEST_F(ViewGoldens, Badges) {
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    // The first two badges take colours picked for the scheme, while the last passes the adaptive
    // secondary and leaves the choice to the environment.
    const ui::View badges = ui::VStack(ui::HorizontalAlignment::leading, 6,
                                       {Badge{"2 need you", statusColor(SessionStatus::needsInput, scheme)},
                                        Badge{"3 working", statusColor(SessionStatus::working, scheme)},
                                        Badge{"Out of date · open the app", ui::Color::secondary()}});
    const std::string golden = std::string("badges-") + std::string(ui::name(scheme)) + "@2x";
    EXPECT_TRUE(matches(onBackground(badges, scheme), scheme, {200, 80}, 2, golden));
  }
}

TEST_F(ViewGoldens, Symbols) {
  // The unknown name stands beside real ones to show that it draws nothing and does not upset the
  // row. At 22 points the symbols are 1.2 times as high, 26.4 points, and fit the 40-point image.
  const ui::View symbols =
      ui::HStack(ui::VerticalAlignment::center, 10,
                 {symbolImage("lock"), symbolImage("moon.zzz"), symbolImage("pin"), symbolImage("pin.fill"),
                  symbolImage("unknown.symbol")})
          .font(appFont(22, Weight::regular))
          .foregroundStyle(ui::HierarchicalShapeStyle::secondary);
  EXPECT_TRUE(matches(onBackground(symbols, ColorScheme::light), ColorScheme::light, {140, 40}, 2, "symbols-light@2x"));
}

// A session card made from toolkit primitives: a status bar, a title and a status line on a rounded card.
ui::View card(ColorScheme scheme) {
  // One tint serves both the bar and the status text, so the two cannot drift apart.
  const ui::Color tint = statusColor(SessionStatus::needsInput, scheme);
  const ui::View lines = ui::VStack(
      ui::HorizontalAlignment::leading, 3,
      {ui::Text::verbatim("Fix the flaky login test").font(appFont(13, Weight::semibold)).lineLimit(1),
       ui::HStack(ui::VerticalAlignment::center, 4,
                  {ui::Text::verbatim("Needs you").font(appFont(11, Weight::medium)).foregroundStyle(tint),
                   ui::Text::verbatim("brellan-widget · 3/5").font(appFont(11, Weight::regular))
                       .foregroundStyle(ui::Color::secondary())})});
  // The spacer takes the leftover width, which keeps the bar and lines at the leading edge and
  // stretches the card across the space offered. The padding is applied before the background, so
  // it lies inside the card.
  const ui::View content = ui::HStack(ui::VerticalAlignment::center, 8,
                                      {ui::Capsule().fill(tint).frame(4, 30), lines, ui::Spacer()})
                               .padding(10);
  // Both surfaces are translucent and need the paper behind them. Over the dark paper, 8 percent
  // white gives 0.11 + 0.08 * 0.89, about 0.18; over the light one, 4 percent black gives 0.96.
  const ui::Color surface = scheme == ColorScheme::dark ? ui::Color::sRGBWhite(1, 0.08) : ui::Color::sRGBWhite(0, 0.04);
  return content.background(ui::RoundedRectangle(12, ui::RoundedCornerStyle::continuous).fill(surface));
}

TEST_F(ViewGoldens, Card) {
  for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
    const std::string golden = std::string("card-") + std::string(ui::name(scheme)) + "@2x";
    // This outer padding leaves a margin of paper around the card: 280 less 8 on each side makes
    // it 264 points wide. It has to be added before onBackground, or the paper would not reach the
    // image's edges.
    EXPECT_TRUE(matches(onBackground(card(scheme).padding(8), scheme), scheme, {280, 72}, 2, golden));
  }
}

}  // namespace
}  // namespace brellan
