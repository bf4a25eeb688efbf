// Continuous corners, the one Cairo backend (rendering modes, opacity groups) and the file outputs.
#include "platform/ui/backend/cairo_renderer.h"
#include "platform/ui/geometry/continuous_corners.h"
#include "platform/ui/paint/display_list.h"
#include "platform/ui/backend/image_output.h"
#include "platform/ui/backend/png_writer.h"
#include "platform/ui/output/render_view.h"
#include "tests/ui/test_support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <png.h>

namespace brellan::ui {
namespace {

void expectNear(Point actual, Point expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

// Evaluates a cubic curve from its four points in drawing order: t = 0 gives p0 and t = 1 gives
// p3. Path elements keep the end point first, so callers have to reorder their points.
Point bezier(Point p0, Point c1, Point c2, Point p3, double t) {
  const double u = 1 - t;
  return {u * u * u * p0.x + 3 * u * u * t * c1.x + 3 * u * t * t * c2.x + t * t * t * p3.x,
          u * u * u * p0.y + 3 * u * u * t * c1.y + 3 * u * t * t * c2.y + t * t * t * p3.y};
}

TEST(ContinuousCorners, UseThePublishedPointsWhenTheCornerFits) {
  const double r = 10;
  const Rect rect{0, 0, 100, 60};
  const Path path = continuousRoundedRect(rect, {r, r});
  // In a curve element points[0] is the end and points[1] and points[2] are the controls, which is
  // why the checks below take the indexes out of order.
  const auto& e = path.elements();
  // The top-right corner, as (in from the right edge, down from the top) in units of r.
  auto at = [&](double in, double down) { return Point{100 - in * r, down * r}; };
  ASSERT_GE(e.size(), 5u);
  ASSERT_EQ(e[0].kind, Path::ElementKind::move);
  // With r = 10 the start lies 15.2866483 in from the right edge, at x = 84.7133517 on the top
  // edge.
  expectNear(e[0].points[0], at(1.52866483, 0), "start");
  ASSERT_EQ(e[1].kind, Path::ElementKind::curve);
  expectNear(e[1].points[1], at(1.08849323, 0), "first control");
  expectNear(e[1].points[2], at(0.86840689, 0), "second control");
  expectNear(e[1].points[0], at(0.66993427, 0.065496), "first curve end");
  ASSERT_EQ(e[2].kind, Path::ElementKind::line);
  expectNear(e[2].points[0], at(0.63149399, 0.074911), "line end");
  expectNear(e[3].points[1], at(0.37282392, 0.16905899), "middle control 1");
  expectNear(e[3].points[2], at(0.16906013, 0.37282401), "middle control 2");
  expectNear(e[3].points[0], at(0.07491176, 0.63149399), "middle end");
  expectNear(e[4].points[1], at(0, 0.86840701), "last control 1");
  expectNear(e[4].points[2], at(0, 1.08849299), "last control 2");
  expectNear(e[4].points[0], at(0, 1.52866483), "corner end");
  // Mirrored on the bottom-left corner, the third (elements 10 to 14: line, curve, line, curve, curve).
  expectNear(e[10].points[0], Point{1.52866483 * r, 60}, "bottom-left start");
  // The path runs clockwise, so the bottom-left corner begins on the bottom edge and ends on the
  // left one, at y = 60 - 15.2866483 = 44.7133517.
  expectNear(e[14].points[0], Point{0, 60 - 1.52866483 * r}, "bottom-left end");
  // Exact equality: the curves may neither bulge past the edges nor leave a side short of them.
  const Rect bounds = continuousRoundedRect(rect, {r, r}).boundingRect();
  EXPECT_EQ(bounds, rect);
}

TEST(ContinuousCorners, CapsuleEndsDegradeToTheCircularArc) {
  // A capsule 60 × 20 has r = 10 and no room for 1.53 r across: its ends are plain semicircles.
  const Rect rect{0, 0, 60, 20};
  const Path path = continuousRoundedRect(rect, {10, 10});
  const Point leftCentre{10, 10};
  const Point rightCentre{50, 10};
  // Elements store no start point, so the end of the previous one is carried along as the start of
  // the next curve.
  Point current = path.elements()[0].points[0];
  int curves = 0;
  for (const Path::Element& element : path.elements()) {
    if (element.kind == Path::ElementKind::curve) {
      ++curves;
      // The step 0.125 is exact in binary, so t reaches 1.0 without rounding and each curve is
      // sampled at nine points, both ends included.
      for (double t = 0; t <= 1.0; t += 0.125) {
        const Point p = bezier(current, element.points[1], element.points[2], element.points[0], t);
        // The middle of the capsule, x = 30, tells which end a point belongs to.
        const Point& centre = p.x < 30 ? leftCentre : rightCentre;
        // A cubic only approximates a circle, hence a tolerance of 0.03 on a radius of 10.
        EXPECT_NEAR(std::hypot(p.x - centre.x, p.y - centre.y), 10, 0.03) << "curve " << curves << " t " << t;
      }
    }
    if (element.kind != Path::ElementKind::close) current = element.points[0];
  }
  // Three curves for each of the four corners, as in the full corner shape above; the elements
  // stay the same even when the result is circular.
  EXPECT_EQ(curves, 12);
  EXPECT_EQ(path.boundingRect(), rect);
}

TEST(ContinuousCorners, PartialRoomBlendsBetweenTheTwo) {
  // 1.2 r of room: the start lies between r and 1.52866483 r from the corner, inside the rectangle.
  const Path path = continuousRoundedRect({0, 0, 24, 24}, {10, 10});
  // The path starts on the top edge, so this is how far the corner extends from the right edge.
  // The side of 24 leaves 12 for each corner, which is 1.2 r.
  const double reach = 24 - path.elements()[0].points[0].x;
  EXPECT_GT(reach, 10);
  EXPECT_LT(reach, 15.2866483);
  EXPECT_EQ(continuousRoundedRect({0, 0, 24, 24}, {10, 10}).boundingRect(), (Rect{0, 0, 24, 24}));
}

// Expects a surface with four bytes per pixel, and coordinates in device pixels rather than
// points: at scale 2 the point (2, 2) is pixel (4, 4). Nothing checks the bounds.
std::array<unsigned, 4> pixelAt(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::uint32_t argb;
  // Rows are found by the stride, which may be larger than the width times four. Copying into an
  // integer lets the shifts below work on either byte order.
  std::memcpy(&argb, data + y * stride + x * 4, 4);
  return {(argb >> 16) & 0xff, (argb >> 8) & 0xff, argb & 0xff, argb >> 24};  // premultiplied r, g, b, a
}

// Arcs are cubic pieces of the circle: every piece's ends lie on it, a small circle takes two half turns
// and a larger one quarter turns (Cairo's own pieces at these sizes), and an arc joins the current point.
TEST(PathArcs, PiecesFollowTheCircleAndJoinThePath) {
  struct Case {
    double radius;
    double sweep;
    std::size_t curves;
  };
  // The expected counts depend on radius as well as sweep: a full turn at radius 1.6 takes two
  // curves, while three quarters of a turn at 7.6 takes four.
  for (const Case& c : {Case{1.6, 2 * M_PI, 2}, Case{4.4, M_PI, 2}, Case{7.6, 1.5 * M_PI, 4}, Case{2.4, M_PI / 2, 1}}) {
    Path path;
    path.move({0, 0});
    path.addArc({10, 10}, c.radius, 0, c.sweep);
    // The two extra elements are the initial move and the line that joins it to the start of the
    // arc.
    ASSERT_EQ(path.elements().size(), c.curves + 2) << c.radius;
    EXPECT_EQ(path.elements()[1].kind, Path::ElementKind::line);
    for (std::size_t i = 2; i < path.elements().size(); ++i) {
      const Point end = path.elements()[i].points[0];
      EXPECT_EQ(path.elements()[i].kind, Path::ElementKind::curve);
      EXPECT_NEAR(std::hypot(end.x - 10, end.y - 10), c.radius, 1e-12) << c.radius;
    }
    const Point last = path.elements().back().points[0];
    // Angles are measured from the positive x axis around the centre: radius 4.4 and a sweep of pi
    // must end at (5.6, 10).
    EXPECT_NEAR(last.x, 10 + c.radius * std::cos(c.sweep), 1e-12);
    EXPECT_NEAR(last.y, 10 + c.radius * std::sin(c.sweep), 1e-12);
  }
  // The closed rectangle takes elements 0 to 4, so the arc begins at index 5.
  Path closed = Path::rect({0, 0, 4, 4});
  closed.addArc({10, 10}, 2, M_PI, 0, Path::ArcDirection::decreasingAngle);
  EXPECT_EQ(closed.elements()[5].kind, Path::ElementKind::move);  // a new sub-path after the close
  // The sine of M_PI is tiny but not zero in floating point. The expected y repeats the
  // expression, because a plain 10 would fail the exact comparison.
  EXPECT_EQ(closed.elements()[5].points[0], (Point{8, 10 + 2 * std::sin(M_PI)}));
  EXPECT_GT(closed.elements().back().points[1].y, 10);  // from pi down through pi/2: below the centre
}

TEST(RenderingModes, RecolourByAlpha) {
  struct Case {
    WidgetRenderingMode mode;
    bool accentable;
    std::array<unsigned, 4> expected;
  };
  // Turns a channel from 0..1 into a rounded byte. That matches the stored pixel only because the
  // expected alpha is 255, where premultiplying changes nothing.
  const auto accent = [](double c) { return static_cast<unsigned>(std::lround(c * 255)); };
  const std::vector<Case> cases{
      {WidgetRenderingMode::fullColor, false, {255, 0, 0, 255}},
      {WidgetRenderingMode::fullColor, true, {255, 0, 0, 255}},
      {WidgetRenderingMode::vibrant, false, {255, 255, 255, 255}},
      {WidgetRenderingMode::vibrant, true, {255, 255, 255, 255}},
      {WidgetRenderingMode::accented, false, {255, 255, 255, 255}},
      {WidgetRenderingMode::accented, true,
       {accent(defaultAccentColor.r), accent(defaultAccentColor.g), accent(defaultAccentColor.b), 255}},
  };
  for (const Case& c : cases) {
    Environment environment;
    environment.widgetRenderingMode = c.mode;
    const View view = Rectangle().fill(Color::sRGB(1, 0, 0)).widgetAccentable(c.accentable);
    SurfacePtr image = renderViewToImage(view, environment, {4, 4}, 1);
    // The middle of the 4 x 4 image is well inside the shape, so no antialiased edge affects the
    // value.
    EXPECT_EQ(pixelAt(image.get(), 2, 2), c.expected) << static_cast<int>(c.mode) << " " << c.accentable;
  }
  // The alpha is kept: half-transparent content stays half-transparent in white.
  Environment vibrant;
  vibrant.widgetRenderingMode = WidgetRenderingMode::vibrant;
  SurfacePtr image = renderViewToImage(Rectangle().fill(Color::sRGB(1, 0, 0, 0.5)), vibrant, {4, 4}, 1);
  const auto pixel = pixelAt(image.get(), 2, 2);
  // Half of 255 is 127.5, so rounding either way is accepted.
  EXPECT_NEAR(pixel[3], 128, 1);
  // In premultiplied white each colour channel equals the alpha, whichever way that was rounded.
  EXPECT_EQ(pixel[0], pixel[3]);  // premultiplied white
}

TEST(ColourGlyphs, KeepTheirOwnColoursUnderABlackForeground) {
  // An emoji from the colour emoji face (fonts-noto-color-emoji): its pixels are not shades of the
  // foreground, as an outline glyph's would be.
  const View rocket = Text::verbatim("\xF0\x9F\x9A\x80").font(Font::system(20)).foregroundStyle(Color::sRGB(0, 0, 0));
  SurfacePtr image = renderViewToImage(rocket, {}, {40, 40}, 2);
  unsigned mostColourful = 0;
  // 40 points at scale 2 make 80 pixels each way.
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 80; ++x) {
      const auto [r, g, b, a] = pixelAt(image.get(), x, y);
      // Black at any coverage is premultiplied to 0, 0, 0 and scores nothing, so a high score
      // needs real colour. The larger channel always comes first in the subtraction, since
      // unsigned values would wrap around below zero.
      mostColourful = std::max({mostColourful, r > g ? r - g : g - r, g > b ? g - b : b - g});
    }
  }
  EXPECT_GT(mostColourful, 100u) << "the emoji was drawn in the foreground colour, not in its own";
}

TEST(Opacity, OverlappingChildrenAreCompositedOnceAsAGroup) {
  // Two opaque squares overlap; at opacity 0.5 the overlap must be as transparent as the rest.
  const View view = ZStack({Rectangle().fill(Color::sRGB(0, 0, 1)), Rectangle().fill(Color::sRGB(0, 0, 1))}).opacity(0.5);
  SurfacePtr image = renderViewToImage(view, {}, {4, 4}, 1);
  // Applying 0.5 to each square separately would give the overlap an alpha of 0.75, about 191.
  // Composited as one group it stays at about 128.
  EXPECT_NEAR(pixelAt(image.get(), 2, 2)[3], 128, 1);
  const DisplayList list = paint(testing::layoutIn(view, {4, 4}));
  // The group's opening, the two fills and the group's end.
  ASSERT_EQ(list.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<BeginGroupCommand>(list.front().operation));
  EXPECT_TRUE(std::holds_alternative<EndGroupCommand>(list.back().operation));
  // A lone shape takes the opacity into its colour instead.
  const DisplayList single = paint(testing::layoutIn(Rectangle().opacity(0.5), {4, 4}));
  // A single command means that no group was opened around the fill; its default alpha of 1
  // becomes 0.5.
  ASSERT_EQ(single.size(), 1u);
  EXPECT_DOUBLE_EQ(std::get<FillCommand>(single[0].operation).color.a, 0.5);
}

TEST(StrokeBorder, LiesInsideTheEdge) {
  const View view = Rectangle().strokeBorder(Color::sRGB(0, 0, 0), 2);
  const DisplayList list = paint(testing::layoutIn(view, {10, 10}));
  ASSERT_EQ(list.size(), 1u);
  // A stroke lies half on each side of its path, so a width of 2 moves the path in by 1 on every
  // side: 10 - 2 = 8. The ink then runs from the edge to 2 inside it.
  EXPECT_EQ(std::get<StrokeCommand>(list[0].operation).path.boundingRect(), (Rect{1, 1, 8, 8}));
  SurfacePtr image = renderViewToImage(view, {}, {10, 10}, 1);
  EXPECT_EQ(pixelAt(image.get(), 0, 5)[3], 255u);  // the outermost pixel column is covered
  // The centre stays transparent, as the shape is only stroked and not filled.
  EXPECT_EQ(pixelAt(image.get(), 5, 5)[3], 0u);
}

struct RingCase {
  const char* name;
  std::function<View(double lineWidth)> bordered;  // the shape with its border
  std::function<Path(Rect)> outline;     // its outline in a rect
  double lineWidth;
  Size size;
  double scale;
};

class BorderAsRing : public ::testing::TestWithParam<RingCase> {};

// A thin border filled as a ring covers what a stroke of the outline inset by half the line width
// covers: every pixel within a tenth of a pixel's coverage (the tolerance both flatten curves to, 26 of
// 255 units of alpha in opaque black), and all but a few within 2.
TEST_P(BorderAsRing, CoversWhatTheStrokeCovers) {
  const RingCase& c = GetParam();
  const double inset = c.lineWidth / 2;
  const Path insetOutline = c.outline(Rect{inset, inset, c.size.width - 2 * inset, c.size.height - 2 * inset});
  const View stroked = Canvas([&](GraphicsContext& context, Size) {
                         context.stroke(insetOutline, Shading::color(Color::sRGB(0, 0, 0)), c.lineWidth);
                       }).frame(c.size.width, c.size.height);
  const DisplayList list = paint(testing::layoutIn(c.bordered(c.lineWidth), c.size));
  ASSERT_EQ(list.size(), 1u);
  const auto* fill = std::get_if<FillCommand>(&list[0].operation);
  ASSERT_NE(fill, nullptr) << "a thin border is filled as a ring";
  EXPECT_TRUE(fill->style.evenOdd);
  EXPECT_EQ(fill->path.boundingRect(), (Rect{0, 0, c.size.width, c.size.height}));
  SurfacePtr ring = renderViewToImage(c.bordered(c.lineWidth), {}, c.size, c.scale);
  SurfacePtr stroke = renderViewToImage(stroked, {}, c.size, c.scale);
  const int width = cairo_image_surface_get_width(ring.get());
  const int height = cairo_image_surface_get_height(ring.get());
  ASSERT_EQ(width, cairo_image_surface_get_width(stroke.get()));
  int worst = 0;
  int beyondTwo = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int difference = std::abs(static_cast<int>(pixelAt(ring.get(), x, y)[3]) - static_cast<int>(pixelAt(stroke.get(), x, y)[3]));
      worst = std::max(worst, difference);
      beyondTwo += difference > 2;
    }
  }
  EXPECT_LE(worst, 26);
  EXPECT_LE(beyondTwo, width * height / 100);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BorderAsRing,
    ::testing::Values(
        RingCase{"CardAt2x", [](double w) { return RoundedRectangle(Size{9, 9}, RoundedCornerStyle::continuous).strokeBorder(Color::sRGB(0, 0, 0), w); },
                 [](Rect r) { return ShapeGeometry{ShapeGeometry::Kind::roundedRectangle, {8.75, 8.75}, RoundedCornerStyle::continuous}.path(r); },
                 0.5, {120, 48}, 2},
        RingCase{"CardAt1x", [](double w) { return RoundedRectangle(Size{9, 9}, RoundedCornerStyle::continuous).strokeBorder(Color::sRGB(0, 0, 0), w); },
                 [](Rect r) { return ShapeGeometry{ShapeGeometry::Kind::roundedRectangle, {8.75, 8.75}, RoundedCornerStyle::continuous}.path(r); },
                 0.5, {120, 48}, 1},
        RingCase{"CircularCornersAt3x", [](double w) { return RoundedRectangle(Size{6, 6}, RoundedCornerStyle::circular).strokeBorder(Color::sRGB(0, 0, 0), w); },
                 [](Rect r) { return ShapeGeometry{ShapeGeometry::Kind::roundedRectangle, {5.5, 5.5}, RoundedCornerStyle::circular}.path(r); },
                 1, {40, 30}, 3},
        RingCase{"Capsule", [](double w) { return Capsule().strokeBorder(Color::sRGB(0, 0, 0), w); },
                 [](Rect r) { return ShapeGeometry{ShapeGeometry::Kind::capsule, {}, RoundedCornerStyle::continuous}.path(r); },
                 1, {60, 20}, 2},
        RingCase{"Rectangle", [](double w) { return Rectangle().strokeBorder(Color::sRGB(0, 0, 0), w); }, [](Rect r) { return Path::rect(r); }, 1, {20, 10}, 2}),
    [](const ::testing::TestParamInfo<RingCase>& info) { return std::string(info.param.name); });

TEST(Canvas, ForegroundShadingCarriesTheEnclosingStyle) {
  const View canvas = Canvas([](GraphicsContext& context, Size size) {
                        // No colour is named here. It has to come from the foreground style set
                        // outside the canvas and its frame, which is why the recorded fill is
                        // expected to be green already.
                        context.fill(Path::ellipseIn({0, 0, size.width, size.height}), Shading::foreground());
                      })
                          .frame(18, 18)
                          .foregroundStyle(Color::sRGB(0, 1, 0));
  const LaidOutNode root = testing::layoutIn(canvas, {18, 18});
  const DisplayList list = paint(root);
  ASSERT_EQ(list.size(), 1u);
  const auto& fill = std::get<FillCommand>(list[0].operation);
  EXPECT_EQ(fill.color, (Rgba{0, 1, 0, 1}));
  EXPECT_EQ(fill.path.boundingRect(), (Rect{0, 0, 18, 18}));
}

// Gives each test an empty directory to write into and removes it with its contents afterwards,
// also when an assertion has ended the test early.
class Outputs : public ::testing::Test {
 protected:
  // The process id in the name keeps test programs running at the same time out of each other's
  // files.
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("toolkit-outputs-" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(directory); }
  void TearDown() override { std::filesystem::remove_all(directory); }
};

TEST_F(Outputs, PngSvgAndPdfThroughOnePath) {
  const View view = Capsule().fill(Color::sRGB(0.89, 0.43, 0.2)).padding(4);
  struct Case {
    std::string file;
    std::string magic;
  };
  // The file extension selects the format, and the upper-case one shows that its case does not
  // matter. Each file is recognised by its first bytes.
  for (const Case& c : std::vector<Case>{{"a.png", "\x89PNG"}, {"a.svg", "<?xml"}, {"a.PDF", "%PDF"}}) {
    const auto path = directory / c.file;
    ASSERT_TRUE(renderViewToFile(view, {}, {60, 20}, 2, path)) << c.file;
    std::ifstream in(path, std::ios::binary);
    // The buffer starts as zeros, so a file shorter than the expected beginning fails the
    // comparison below.
    std::string head(c.magic.size(), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, c.magic) << c.file;
  }
  // Failure is reported through the return value, both for an extension with no matching format
  // and, below, for a directory that does not exist.
  EXPECT_FALSE(renderViewToFile(view, {}, {60, 20}, 2, directory / "a.bmp"));
  EXPECT_FALSE(renderViewToFile(view, {}, {60, 20}, 2, directory / "missing" / "a.png"));
  SurfacePtr image = renderViewToImage(view, {}, {60, 20}, 3);
  // The scale multiplies both sides: 60 x 3 = 180 and 20 x 3 = 60.
  EXPECT_EQ(cairo_image_surface_get_width(image.get()), 180);
  EXPECT_EQ(cairo_image_surface_get_height(image.get()), 60);
}

// The straight RGBA bytes a PNG reader gets from the file.
std::vector<std::uint8_t> decodedPixels(const std::filesystem::path& path) {
  png_image image{};
  // libpng requires the structure to be zeroed and its version set before reading begins.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The format is set between the two read calls: the first fills in the dimensions, and the
  // buffer size below depends on both. libpng then converts whatever the file stores to this
  // layout.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows. No background is needed because the alpha is
  // kept.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  return pixels;
}

// The fast writer against Cairo's own, on seeded random premultiplied pixels (every alpha, colour up to
// it) and on a drawn view with antialiased edges: a reader must see the same pixels from both files.
// Large frames are deflated in strips side by side: two, three and four strips, with rows that do not
// divide evenly among them, must read as one image.
TEST_F(Outputs, FastPngWriterGivesCairosPixels) {
  const auto randomSurface = [](int width, int height) {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    std::mt19937 generator(20261218);
    auto* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
      for (int x = 0; x < width; ++x) {
        const std::uint32_t alpha = (y * width + x) % 256;
        auto channel = [&] { return alpha == 0 ? 0u : static_cast<std::uint32_t>(generator() % (alpha + 1)); };
        row[x] = alpha << 24 | channel() << 16 | channel() << 8 | channel();
      }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
  };
  SurfacePtr random = randomSurface(97, 61);
  SurfacePtr twoStrips = randomSurface(300, 437);
  SurfacePtr threeStrips = randomSurface(311, 650);
  SurfacePtr fourStrips = randomSurface(728, 361);
  SurfacePtr drawn = renderViewToImage(Capsule().fill(Color::sRGB(0.89, 0.43, 0.2).opacity(0.7)).padding(3), {},
                                       {41, 17}, 3);
  for (cairo_surface_t* surface : {random.get(), twoStrips.get(), threeStrips.get(), fourStrips.get(), drawn.get()}) {
    const auto ours = directory / "ours.png";
    const auto cairos = directory / "cairo.png";
    ASSERT_TRUE(writePng(surface, ours));
    ASSERT_EQ(cairo_surface_write_to_png(surface, cairos.c_str()), CAIRO_STATUS_SUCCESS);
    const auto expected = decodedPixels(cairos);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(decodedPixels(ours), expected);
  }
  SurfacePtr rgb24(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 4, 4));
  EXPECT_FALSE(writePng(rgb24.get(), directory / "rgb24.png"));
  EXPECT_FALSE(writePng(random.get(), directory / "missing" / "a.png"));
}

}  // namespace
}  // namespace brellan::ui
