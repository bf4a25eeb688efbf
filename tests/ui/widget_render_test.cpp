// The widget renderer: content area inside the margins, the container background over the whole widget
// (never dimmed), the rounded clip, the tree root and the outputs.
#include "platform/ui/backend/cairo_renderer.h"
#include "platform/ui/backend/image_output.h"
#include "platform/ui/geometry/continuous_corners.h"
#include "platform/widgetkit/widget_render.h"
#include "platform/widgetkit/widget_sizes.h"
#include "tests/ui/test_support.h"

#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace brellan::widgetkit {
namespace {

using ui::Color;
using ui::WidgetFamily;

// Follows one sample widget from layout to output: layoutWidget places it, widgetTree describes it
// as JSON, and drawWidget and renderWidgetToFile turn it into pixels and files. The sample is a
// red 20 by 20 square at the top left of a frame that fills the space offered, dimmed to 0.55,
// with a container background in the colour of the scheme. The background is attached after the
// opacity, and several tests depend on it staying fully opaque. Pixel checks read the image
// through pixelAt, in device pixels and not in points.
ui::View content(ui::ColorScheme scheme) {
  const Color background = scheme == ui::ColorScheme::dark ? Color::sRGB(0.075, 0.075, 0.085)
                                                           : Color::sRGB(0.975, 0.975, 0.98);
  return ui::View(ui::Rectangle().fill(Color::sRGB(1, 0, 0)).frame(20, 20))
      .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::topLeading()})
      .opacity(0.55)
      .containerBackground(background, ui::ContainerPlacement::widget);
}

TEST(WidgetSizes, FamiliesAndContentArea) {
  struct Case {
    WidgetFamily family;
    ui::Size size;
  };
  for (const Case& c : std::vector<Case>{{WidgetFamily::systemSmall, {170, 170}},
                                         {WidgetFamily::systemMedium, {364, 170}},
                                         {WidgetFamily::systemLarge, {364, 382}},
                                         {WidgetFamily::systemExtraLarge, {768, 382}}}) {
    EXPECT_EQ(widgetSize(c.family), c.size);
    // The margin is 16 on each side, so the small family's 170 by 170 leaves a content area of 138
    // by 138.
    EXPECT_EQ(contentRect(c.family), (ui::Rect{16, 16, c.size.width - 32, c.size.height - 32}));
    const WidgetLayout widget = layoutWidget(content(ui::ColorScheme::light), {c.family});
    // The root fills the content area because its frame has an infinite maximum in both
    // directions.
    EXPECT_EQ(widget.root->frame, contentRect(c.family));
    // Child frames are in widget coordinates: the square sits at the corner of its parent and
    // still reports 16, 16 and not 0, 0.
    EXPECT_EQ(widget.root->children[0].frame, (ui::Rect{16, 16, 20, 20}));
  }
}

TEST(WidgetTree, RootCarriesTheEnvironmentAndTheUndimmedBackground) {
  struct Case {
    ui::ColorScheme scheme;
    ui::Rgba background;
  };
  for (const Case& c : std::vector<Case>{{ui::ColorScheme::dark, {0.075, 0.075, 0.085, 1}},
                                         {ui::ColorScheme::light, {0.975, 0.975, 0.98, 1}}}) {
    const WidgetLayout widget = layoutWidget(
        content(c.scheme), {WidgetFamily::systemMedium, c.scheme, ui::WidgetRenderingMode::accented});
    const nlohmann::json tree = widgetTree(widget);
    EXPECT_EQ(tree["family"], "systemMedium");
    EXPECT_EQ(tree["scheme"], c.scheme == ui::ColorScheme::dark ? "dark" : "light");
    EXPECT_EQ(tree["mode"], "accented");
    EXPECT_EQ(tree["size"], (nlohmann::json{{"width", 364}, {"height", 170}}));
    // Alpha must be 1 although the content carries an opacity of 0.55, since the background stands
    // outside the dimmed root.
    EXPECT_EQ(tree["background"], (nlohmann::json{{"r", c.background.r}, {"g", c.background.g},
                                                   {"b", c.background.b}, {"a", 1}}));
    EXPECT_EQ(tree["root"]["type"], "FlexibleFrame");
    EXPECT_DOUBLE_EQ(tree["root"]["opacity"].get<double>(), 0.55);
  }
  // A view without a container background gives null, which a reader of the tree can tell apart
  // from a transparent colour.
  EXPECT_TRUE(widgetTree(layoutWidget(ui::Rectangle(), {}))["background"].is_null());
}

// Returns red, green, blue and alpha of one device pixel; x and y are not checked against the
// surface. Cairo keeps such a pixel as a native-endian 32-bit word with alpha on top and colours
// premultiplied, so the word is read whole and then shifted. 0xFF131316 gives 19, 19, 22 and 255.
std::array<unsigned, 4> pixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  std::uint32_t argb;
  std::memcpy(&argb, data + y * cairo_image_surface_get_stride(surface) + x * 4, 4);
  return {(argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff, argb >> 24};
}

TEST(WidgetDrawing, BackgroundIsPaintedFullyBehindDimmedContentInsideTheRoundedShape) {
  const WidgetLayout widget = layoutWidget(content(ui::ColorScheme::dark), {WidgetFamily::systemSmall,
                                                                            ui::ColorScheme::dark});
  ui::SurfacePtr image = ui::renderToImageSurface(widget.size, 2, [&](cairo_t* cr) { drawWidget(cr, widget); });
  const unsigned level = 19;  // 0.075 × 255, rounded
  // At scale 2 the 170-point widget is 340 pixels wide, so this is its centre, well clear of the
  // square.
  const auto middle = pixelAt(image.get(), 170, 170);
  EXPECT_NEAR(middle[0], level, 1);
  EXPECT_EQ(middle[3], 255u);
  EXPECT_EQ(pixelAt(image.get(), 0, 0)[3], 0u);  // clipped corner
  // The content, at 0.55 over the background, starts at the margin.
  const auto red = pixelAt(image.get(), 2 * 16 + 4, 2 * 16 + 4);
  // Red over the dark background: 0.55 × 255 is 140.25 and 0.45 × 19 is 8.55, together about 149.
  // The sample lies two points inside the square, away from its smoothed edge.
  EXPECT_NEAR(red[0], 0.55 * 255 + 0.45 * level, 2);
  // Pixel 30 is one point left of the margin, which ends at 32, so just the background may show
  // there.
  EXPECT_EQ(pixelAt(image.get(), 2 * 16 - 2, 2 * 16 + 4)[0], middle[0]);
}

// The corners are cut after drawing instead of clipping every fill: the picture must be the one the clip
// gave, up to the rounding of a half-covered edge pixel.
TEST(WidgetDrawing, CutCornersLeaveWhatTheRoundedClipLeft) {
  for (const WidgetFamily family : {WidgetFamily::systemSmall, WidgetFamily::systemExtraLarge}) {
    for (const int scale : {1, 2, 3}) {
      const ui::Size size = widgetSize(family);
      const ui::Rect bounds{0, 0, size.width, size.height};
      // One opaque colour over the whole surface, so differences between the two pictures can come
      // from the corners alone.
      auto paintOpaque = [](cairo_t* cr) {
        cairo_set_source_rgba(cr, 0.2, 0.6, 0.9, 1);
        cairo_paint(cr);
      };
      // The reference: the rounded path is set as a clip before painting, so the corners are never
      // filled.
      ui::SurfacePtr clipped = ui::renderToImageSurface(size, scale, [&](cairo_t* cr) {
        ui::appendPath(cr, ui::continuousRoundedRect(bounds, {widgetCornerRadius, widgetCornerRadius}));
        cairo_clip(cr);
        paintOpaque(cr);
      });
      // The way under test: paint everything first, then take the corners away. The order matters,
      // as painting after the cut would fill them again.
      ui::SurfacePtr cut = ui::renderToImageSurface(size, scale, [&](cairo_t* cr) {
        paintOpaque(cr);
        cutCorners(cr, bounds);
      });
      cairo_surface_flush(clipped.get());
      cairo_surface_flush(cut.get());
      // One stride serves both buffers, because the surfaces were made with the same size and
      // scale.
      const int stride = cairo_image_surface_get_stride(cut.get());
      const int width = cairo_image_surface_get_width(cut.get());
      const int height = cairo_image_surface_get_height(cut.get());
      int largest = 0;
      int transparentCorners = 0;
      for (int y = 0; y < height; ++y) {
        // Walks bytes, four to a pixel, so alpha is compared as well as the colours, and stops
        // before any padding at the end of a row.
        for (int x = 0; x < width * 4; ++x) {
          const int a = cairo_image_surface_get_data(clipped.get())[y * stride + x];
          const int b = cairo_image_surface_get_data(cut.get())[y * stride + x];
          largest = std::max(largest, std::abs(a - b));
        }
      }
      for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}}) {
        if (pixelAt(cut.get(), x, y)[3] == 0) ++transparentCorners;
      }
      // At most one step out of 255 in any channel, which allows for rounding on a half-covered
      // pixel but not for a different outline.
      EXPECT_LE(largest, 1) << ui::name(family) << " at " << scale << "x";
      EXPECT_EQ(transparentCorners, 4) << ui::name(family) << " at " << scale << "x";
      EXPECT_EQ(pixelAt(cut.get(), width / 2, 0)[3], 255u);  // the straight edges stay whole
      EXPECT_EQ(pixelAt(cut.get(), 0, height / 2)[3], 255u);
    }
  }
}

TEST(WidgetDrawing, WritesEachFormatByExtension) {
  // The process id keeps test runs going on at the same time out of each other's files.
  const auto directory = std::filesystem::temp_directory_path() / ("widget-render-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  const WidgetLayout widget = layoutWidget(content(ui::ColorScheme::light), {WidgetFamily::systemLarge});
  for (const char* name : {"w.png", "w.svg", "w.pdf"}) {
    EXPECT_TRUE(renderWidgetToFile(widget, 2, directory / name)) << name;
    // A size above 100 bytes rules out a file that was created but left empty or nearly so.
    EXPECT_GT(std::filesystem::file_size(directory / name), 100u) << name;
  }
  // An extension with no matching format is reported by the return value, not by an exception.
  EXPECT_FALSE(renderWidgetToFile(widget, 2, directory / "w.txt"));
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace brellan::widgetkit
