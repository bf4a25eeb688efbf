// Whole widgets, drawn as the host draws them, compared with tests/goldens: the sample snapshot in
// medium light and large dark at a fixed clock. Regenerate with BRELLAN_UPDATE_GOLDENS=1 after a
// deliberate change, and look at every image.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/ui/backend/cairo_renderer.h"
#include "platform/ui/backend/image_output.h"
#include "platform/ui/layout/laid_out_node.h"
#include "platform/widgetkit/widget_render.h"
#include "tests/support/bundled_faces.h"
#include "tests/support/golden_image.h"
#include "timeline/sample_snapshot.h"
#include "views/typography.h"
#include "views/widget_view.h"

namespace brellan {
namespace {

using ui::ColorScheme;
using ui::WidgetFamily;

// 2026-01-01 12:00:00 UTC.
constexpr foundation::Date fixedNow{788961600};

struct GoldenCase {
  const char* name;
  WidgetFamily family;
  ColorScheme scheme;
  const char* golden;
};

class WidgetGoldens : public testing::TestWithParam<GoldenCase> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testsupport::interFacesBundled()); }
};

TEST_P(WidgetGoldens, SampleMatchesItsGolden) {
  const GoldenCase& c = GetParam();
  const Entry entry{fixedNow, makeSampleSnapshot(fixedNow, fixedNow)};
  const ui::View view = ui::View(WidgetView(entry)).clock(std::make_shared<foundation::FixedClock>(fixedNow));
  const widgetkit::WidgetLayout widget = widgetkit::layoutWidget(view, {c.family, c.scheme});
  const ui::SurfacePtr surface =
      ui::renderToImageSurface(widget.size, 2, [&](cairo_t* cr) { widgetkit::drawWidget(cr, widget); });
  const auto image = testsupport::imageFromSurface(surface.get());
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(testsupport::matchesGolden(*image, c.golden));
}

// The header marks the logo's frame accentable; the canvas inside inherits it, so in the accented mode
// the logo is drawn in the accent colour while the rest of the content turns white.
TEST(AccentedMode, TheLogoInheritsTheAccentFromItsFrame) {
  const Entry entry{fixedNow, makeSampleSnapshot(fixedNow, fixedNow)};
  const ui::View view = ui::View(WidgetView(entry)).clock(std::make_shared<foundation::FixedClock>(fixedNow));
  const widgetkit::WidgetLayout widget = widgetkit::layoutWidget(
      view, {WidgetFamily::systemMedium, ColorScheme::light, ui::WidgetRenderingMode::accented});
  std::function<const ui::LaidOutNode*(const ui::LaidOutNode&)> firstCanvas = [&](const ui::LaidOutNode& node) {
    if (node.kind == ui::NodeKind::canvas) return &node;
    for (const ui::LaidOutNode& child : node.children) {
      if (const ui::LaidOutNode* found = firstCanvas(child)) return found;
    }
    return static_cast<const ui::LaidOutNode*>(nullptr);
  };
  const ui::LaidOutNode* logo = firstCanvas(*widget.root);
  ASSERT_NE(logo, nullptr);
  const ui::SurfacePtr surface =
      ui::renderToImageSurface(widget.size, 2, [&](cairo_t* cr) { widgetkit::drawWidget(cr, widget); });
  const auto image = testsupport::imageFromSurface(surface.get());
  ASSERT_TRUE(image.has_value());
  // The centre dot, filled in the foreground, at the middle of the logo's frame.
  const int x = static_cast<int>((logo->frame.x + logo->frame.width / 2) * 2);
  const int y = static_cast<int>((logo->frame.y + logo->frame.height / 2) * 2);
  const auto expected = [](double c) { return static_cast<int>(std::lround(c * 255)); };
  EXPECT_NEAR(image->channel(x, y, 0), expected(ui::defaultAccentColor.r), 2);
  EXPECT_NEAR(image->channel(x, y, 1), expected(ui::defaultAccentColor.g), 2);
  EXPECT_NEAR(image->channel(x, y, 2), expected(ui::defaultAccentColor.b), 2);
}

INSTANTIATE_TEST_SUITE_P(Sample, WidgetGoldens,
                         testing::Values(GoldenCase{"MediumLight", WidgetFamily::systemMedium, ColorScheme::light,
                                                    "widget-sample-medium-light@2x"},
                                         GoldenCase{"LargeDark", WidgetFamily::systemLarge, ColorScheme::dark,
                                                    "widget-sample-large-dark@2x"}),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan
