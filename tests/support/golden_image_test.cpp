/*
 * Checks the pixel comparison and the PNG round trip that the golden assertions rest on. Images
 * are built in memory from one colour, changed in a single place, and passed to compareImages.
 * Only the round trip touches the disk.
 */
#include "tests/support/golden_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace brellan::testsupport {
namespace {

RgbaImage solid(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  RgbaImage image{width, height, {}};
  for (int i = 0; i < width * height; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, a});
  return image;
}

TEST(CompareImages, CountsPixelsBeyondTheChannelTolerance) {
  const auto base = solid(3, 2, 100, 100, 100, 255);
  struct Case {
    const char* what;
    int pixel;
    int channel;
    int delta;
    std::size_t differing;
    int largest;
  };
  // With a tolerance of 2, these cases sit on both sides of the limit. Pixel 5, channel 2 is byte
  // 22, in the last pixel of the 3x2 image; its value falls from 100 to 60.
  const Case cases[] = {
      {"identical", 0, 0, 0, 0, 0},
      {"two in red is within", 1, 0, 2, 0, 2},
      {"three in red is beyond", 1, 0, 3, 1, 3},
      {"a lower blue counts too", 5, 2, -40, 1, 40},
      {"alpha is compared", 2, 3, -3, 1, 3},
  };
  for (const auto& c : cases) {
    auto changed = base;
    auto& value = changed.rgba[static_cast<std::size_t>(c.pixel) * 4 + c.channel];
    value = static_cast<std::uint8_t>(value + c.delta);
    const auto difference = compareImages(changed, base, 2);
    EXPECT_TRUE(difference.sameSize) << c.what;
    EXPECT_EQ(difference.differingPixels, c.differing) << c.what;
    EXPECT_EQ(difference.maxChannelDifference, c.largest) << c.what;
  }
}

TEST(CompareImages, DifferentSizesNeverMatch) {
  // Both images hold 6 identical pixels, so only their dimensions can tell them apart.
  EXPECT_FALSE(compareImages(solid(2, 3, 0, 0, 0, 0), solid(3, 2, 0, 0, 0, 0), 2).sameSize);
}

TEST(Png, RoundTripsPremultipliedPixels) {
  RgbaImage image = solid(2, 1, 0, 0, 0, 0);
  // Full red at half opacity, premultiplied.
  const std::uint8_t translucentRed[] = {128, 0, 0, 128};
  std::copy(std::begin(translucentRed), std::end(translucentRed), image.rgba.begin() + 4);
  // The process id keeps test processes running at the same time off each other's file.
  const auto path = std::filesystem::temp_directory_path() / ("brellan-golden-roundtrip-" + std::to_string(getpid()) + ".png");
  ASSERT_TRUE(savePng(image, path));
  const auto loaded = loadPng(path);
  // Removed before the assertions, so that a failed load leaves no file behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(loaded.has_value());
  // One step of difference is allowed for rounding when alpha is divided out and multiplied in
  // again.
  EXPECT_EQ(compareImages(*loaded, image, 1).differingPixels, 0u);
}

}  // namespace
}  // namespace brellan::testsupport
