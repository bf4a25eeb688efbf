#pragma once
// Golden-image comparison for rendering tests.
//
// A rendered PNG is compared with tests/goldens/<name>.png. Two pixels agree when no channel
// differs by more than `maxChannelDifference`; the images match when at most
// `maxDifferingPixels` pixels disagree. On a mismatch, <name>.actual.png and <name>.diff.png are
// written next to the golden. With BRELLAN_UPDATE_GOLDENS=1 in the environment the golden is
// (re)written from the actual image and the comparison passes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

namespace brellan::testsupport {

// 8-bit RGBA with colour premultiplied by alpha (as drawn over transparent black), row-major.
// Comparing premultiplied values keeps nearly transparent antialiasing pixels from counting as
// large colour differences.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  std::uint8_t channel(int x, int y, int c) const { return rgba[(static_cast<std::size_t>(y) * width + x) * 4 + c]; }
};

struct Tolerance {
  int maxChannelDifference = 2;
  // Pixels allowed to differ by more than maxChannelDifference.
  std::size_t maxDifferingPixels = 4;
};

struct ImageDifference {
  bool sameSize = false;
  std::size_t differingPixels = 0;
  int maxChannelDifference = 0;
};

std::optional<RgbaImage> loadPng(const std::filesystem::path& path);
std::optional<RgbaImage> decodePng(const std::vector<std::uint8_t>& pngBytes);
// The pixels of any cairo image surface; nothing when the surface is in an error state.
std::optional<RgbaImage> imageFromSurface(cairo_surface_t* surface);
bool savePng(const RgbaImage& image, const std::filesystem::path& path);

ImageDifference compareImages(const RgbaImage& actual, const RgbaImage& expected, int maxChannelDifference);
// Red where the images disagree, a faint grey copy of `actual` elsewhere.
RgbaImage differenceImage(const RgbaImage& actual, const RgbaImage& expected, int maxChannelDifference);

std::filesystem::path goldenDirectory();
// BRELLAN_UPDATE_GOLDENS=1: goldens are rewritten from what the tests produce.
bool updateRequested();

// The gtest assertion: EXPECT_TRUE(matchesGolden(png, "logo-18@2x")).
::testing::AssertionResult matchesGolden(const RgbaImage& actual, std::string_view goldenName,
                                         Tolerance tolerance = {});
::testing::AssertionResult matchesGolden(const std::vector<std::uint8_t>& actualPng, std::string_view goldenName,
                                         Tolerance tolerance = {});

}  // namespace brellan::testsupport
