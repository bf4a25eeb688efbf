/*
 * Turns PNG files, PNG bytes and cairo surfaces into one pixel layout, compares two such images,
 * and wraps the result as a gtest assertion. Loading and decoding both end in imageFromSurface,
 * and savePng packs the pixels back the opposite way. matchesGolden drives the rest: it either
 * rewrites the golden, or loads it, compares, and on a mismatch saves the actual image and a
 * picture of the differences. Failures to load travel as an empty optional, so the assertion can
 * turn them into a message.
 */
#include "tests/support/golden_image.h"

#include <algorithm>
#include <cairo.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace brellan::testsupport {
namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

}  // namespace

// Draws the surface onto a fresh ARGB32 one, so that the loop below has a single pixel layout to
// unpack whatever format the source had.
std::optional<RgbaImage> imageFromSurface(cairo_surface_t* surface) {
  if (surface == nullptr || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  SurfacePtr argb(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(surface),
                                             cairo_image_surface_get_height(surface)),
                  cairo_surface_destroy);
  cairo_t* cr = cairo_create(argb.get());
  // SOURCE replaces the target's pixels, alpha included, instead of blending over them.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // Cairo requires a flush before the pixel memory is read directly, so that pending drawing has
  // reached it.
  cairo_surface_flush(argb.get());

  RgbaImage image;
  image.width = cairo_image_surface_get_width(argb.get());
  image.height = cairo_image_surface_get_height(argb.get());
  image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
  // The stride is in bytes and may be larger than width * 4, so rows are found through it, while
  // the output is packed without gaps.
  const int stride = cairo_image_surface_get_stride(argb.get());
  const unsigned char* data = cairo_image_surface_get_data(argb.get());
  for (int y = 0; y < image.height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      // An ARGB32 pixel is one native-endian 32-bit word with alpha in the top byte. Shifting the
      // word, not indexing its bytes, keeps this independent of byte order: 0x80800000 becomes R
      // 128, G 0, B 0, A 128.
      const std::uint32_t pixel = row[x];
      std::uint8_t* out = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
      out[0] = static_cast<std::uint8_t>(pixel >> 16);
      out[1] = static_cast<std::uint8_t>(pixel >> 8);
      out[2] = static_cast<std::uint8_t>(pixel);
      out[3] = static_cast<std::uint8_t>(pixel >> 24);
    }
  }
  return image;
}

namespace {

// Read position in a borrowed buffer, which must outlive the decoding. readBytes keeps `offset` at
// or below the buffer's size, so its subtraction cannot wrap.
struct ByteReader {
  const std::vector<std::uint8_t>* bytes;
  std::size_t offset = 0;
};

// Cairo's read callback: it delivers the full length or fails without moving. With 10 bytes,
// offset 8 and a request for 4, only 2 remain, so the result is a read error, which is how
// truncated data is noticed.
cairo_status_t readBytes(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<ByteReader*>(closure);
  if (reader->bytes->size() - reader->offset < length) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, reader->bytes->data() + reader->offset, length);
  reader->offset += length;
  return CAIRO_STATUS_SUCCESS;
}

std::string describe(const RgbaImage& image) {
  std::ostringstream out;
  out << image.width << "x" << image.height;
  return out.str();
}

}  // namespace

// For a missing or unreadable file cairo returns a surface in an error state, which
// imageFromSurface maps to nothing. Callers therefore cannot tell the two cases apart.
std::optional<RgbaImage> loadPng(const std::filesystem::path& path) {
  SurfacePtr surface(cairo_image_surface_create_from_png(path.c_str()), cairo_surface_destroy);
  return imageFromSurface(surface.get());
}

// Cairo pulls all its input during the create call, so the reader can live on the stack.
std::optional<RgbaImage> decodePng(const std::vector<std::uint8_t>& pngBytes) {
  ByteReader reader{&pngBytes};
  SurfacePtr surface(cairo_image_surface_create_from_png_stream(readBytes, &reader), cairo_surface_destroy);
  return imageFromSurface(surface.get());
}

// Needs width * height * 4 bytes in `image.rgba`, since channel() does no bounds check. PNG stores
// colour not multiplied by alpha, so cairo divides it out when writing, and translucent pixels may
// come back slightly rounded.
bool savePng(const RgbaImage& image, const std::filesystem::path& path) {
  SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height),
                     cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      row[x] = (std::uint32_t{image.channel(x, y, 3)} << 24) | (std::uint32_t{image.channel(x, y, 0)} << 16) |
               (std::uint32_t{image.channel(x, y, 1)} << 8) | std::uint32_t{image.channel(x, y, 2)};
    }
  }
  // Tells cairo that the pixels were changed behind its back, which it requires after direct
  // writes.
  cairo_surface_mark_dirty(surface.get());
  return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// On a size mismatch the counts stay 0, so check `sameSize` before trusting them. A pixel is
// judged by its worst channel and counted once, however many channels are off. The reported
// maximum also covers pixels within the tolerance: with a limit of 2, a lone difference of 2 gives
// 0 differing pixels and a maximum of 2.
ImageDifference compareImages(const RgbaImage& actual, const RgbaImage& expected, int maxChannelDifference) {
  ImageDifference difference;
  difference.sameSize = actual.width == expected.width && actual.height == expected.height;
  if (!difference.sameSize) return difference;
  for (std::size_t pixel = 0; pixel < actual.rgba.size(); pixel += 4) {
    int largest = 0;
    for (std::size_t c = 0; c < 4; ++c) {
      largest = std::max(largest, std::abs(int{actual.rgba[pixel + c]} - int{expected.rgba[pixel + c]}));
    }
    difference.maxChannelDifference = std::max(difference.maxChannelDifference, largest);
    if (largest > maxChannelDifference) ++difference.differingPixels;
  }
  return difference;
}

// The result has the size of `actual`. When the sizes differ, `expected` is not indexed at all and
// every pixel turns red.
RgbaImage differenceImage(const RgbaImage& actual, const RgbaImage& expected, int maxChannelDifference) {
  RgbaImage diff{actual.width, actual.height, std::vector<std::uint8_t>(actual.rgba.size())};
  const bool sameSize = actual.width == expected.width && actual.height == expected.height;
  for (std::size_t pixel = 0; pixel < actual.rgba.size(); pixel += 4) {
    int largest = 0;
    for (std::size_t c = 0; c < 4 && sameSize; ++c) {
      largest = std::max(largest, std::abs(int{actual.rgba[pixel + c]} - int{expected.rgba[pixel + c]}));
    }
    std::uint8_t* out = &diff.rgba[pixel];
    if (!sameSize || largest > maxChannelDifference) {
      out[0] = 255, out[1] = 0, out[2] = 0, out[3] = 255;
    } else {
      // The grey comes from alpha alone: opaque pixels give 255 / 4 = 63. Using it for all four
      // channels keeps the pixel validly premultiplied, with no colour above its alpha.
      const auto grey = static_cast<std::uint8_t>(actual.rgba[pixel + 3] / 4);
      out[0] = grey, out[1] = grey, out[2] = grey, out[3] = grey;
    }
  }
  return diff;
}

std::filesystem::path goldenDirectory() { return BRELLAN_GOLDEN_DIR; }

// Only the exact value "1" counts; unset, empty or "true" leaves the goldens alone.
bool updateRequested() {
  const char* value = std::getenv("BRELLAN_UPDATE_GOLDENS");
  return value != nullptr && std::string_view(value) == "1";
}

::testing::AssertionResult matchesGolden(const RgbaImage& actual, std::string_view goldenName, Tolerance tolerance) {
  const auto directory = goldenDirectory();
  // The extension is appended, not replaced, so a dot inside the golden's name survives.
  const auto goldenPath = directory / (std::string(goldenName) + ".png");
  const auto actualPath = directory / (std::string(goldenName) + ".actual.png");
  const auto diffPath = directory / (std::string(goldenName) + ".diff.png");

  if (updateRequested()) {
    if (!savePng(actual, goldenPath)) return ::testing::AssertionFailure() << "cannot write " << goldenPath;
    // Leftovers of an earlier mismatch go only once the new golden is written; removing a file
    // that does not exist is no error.
    std::filesystem::remove(actualPath);
    std::filesystem::remove(diffPath);
    return ::testing::AssertionSuccess() << "updated " << goldenPath;
  }

  const auto expected = loadPng(goldenPath);
  if (!expected) {
    savePng(actual, actualPath);
    return ::testing::AssertionFailure() << "no golden " << goldenPath << "; wrote " << actualPath
                                         << " (run with BRELLAN_UPDATE_GOLDENS=1 to accept it)";
  }
  const auto difference = compareImages(actual, *expected, tolerance.maxChannelDifference);
  // The size check cannot be dropped: images of different sizes report 0 differing pixels and
  // would pass on the count alone.
  if (difference.sameSize && difference.differingPixels <= tolerance.maxDifferingPixels) {
    return ::testing::AssertionSuccess();
  }
  savePng(actual, actualPath);
  savePng(differenceImage(actual, *expected, tolerance.maxChannelDifference), diffPath);
  auto failure = ::testing::AssertionFailure();
  if (!difference.sameSize) {
    failure << goldenName << ": size " << describe(actual) << " differs from the golden's " << describe(*expected);
  } else {
    failure << goldenName << ": " << difference.differingPixels << " pixels differ by more than "
            << tolerance.maxChannelDifference << " (largest channel difference " << difference.maxChannelDifference
            << ", allowed " << tolerance.maxDifferingPixels << " pixels)";
  }
  return failure << "; wrote " << actualPath << " and " << diffPath;
}

::testing::AssertionResult matchesGolden(const std::vector<std::uint8_t>& actualPng, std::string_view goldenName,
                                         Tolerance tolerance) {
  const auto actual = decodePng(actualPng);
  if (!actual) return ::testing::AssertionFailure() << goldenName << ": the rendered PNG cannot be decoded";
  return matchesGolden(*actual, goldenName, tolerance);
}

}  // namespace brellan::testsupport
