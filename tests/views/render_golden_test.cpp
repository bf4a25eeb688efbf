// Whole widgets, drawn as the host draws them, compared with tests/goldens: the sample snapshot in
// medium light and large dark at a fixed clock. Regenerate with BRELLAN_UPDATE_GOLDENS=1 after a
// deliberate change, and look at every image.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/ui/backend/image_output.h"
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
  const WidgetView view(entry, std::make_shared<foundation::FixedClock>(fixedNow));
  const widgetkit::WidgetLayout widget = widgetkit::layoutWidget(ui::View(view), {c.family, c.scheme});
  const ui::SurfacePtr surface =
      ui::renderToImageSurface(widget.size, 2, [&](cairo_t* cr) { widgetkit::drawWidget(cr, widget); });
  const auto image = testsupport::imageFromSurface(surface.get());
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(testsupport::matchesGolden(*image, c.golden));
}

INSTANTIATE_TEST_SUITE_P(Sample, WidgetGoldens,
                         testing::Values(GoldenCase{"MediumLight", WidgetFamily::systemMedium, ColorScheme::light,
                                                    "widget-sample-medium-light@2x"},
                                         GoldenCase{"LargeDark", WidgetFamily::systemLarge, ColorScheme::dark,
                                                    "widget-sample-large-dark@2x"}),
                         [](const testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan
