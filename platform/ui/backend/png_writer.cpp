#include "platform/ui/backend/png_writer.h"

#include <cstdio>
#include <cstdlib>

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace brellan::ui {

void unpremultiplyRow(const std::uint32_t* pixels, int width, std::uint8_t* rgba) {
  for (int x = 0; x < width; ++x) {
    const std::uint32_t pixel = pixels[x];
    const std::uint32_t alpha = pixel >> 24;
    std::uint8_t* out = rgba + 4 * x;
    // Most pixels of a widget are opaque, and for them the division gives the channel back; it is
    // the costliest step of writing a frame if done for every pixel.
    if (alpha == 255) {
      out[0] = static_cast<std::uint8_t>(pixel >> 16);
      out[1] = static_cast<std::uint8_t>(pixel >> 8);
      out[2] = static_cast<std::uint8_t>(pixel);
      out[3] = 255;
      continue;
    }
    if (alpha == 0) {
      out[0] = out[1] = out[2] = out[3] = 0;
      continue;
    }
    out[0] = static_cast<std::uint8_t>((((pixel >> 16) & 0xff) * 255 + alpha / 2) / alpha);
    out[1] = static_cast<std::uint8_t>((((pixel >> 8) & 0xff) * 255 + alpha / 2) / alpha);
    out[2] = static_cast<std::uint8_t>(((pixel & 0xff) * 255 + alpha / 2) / alpha);
    out[3] = static_cast<std::uint8_t>(alpha);
  }
}

namespace {

// libpng reports errors by longjmp; this function holds no object with a destructor, so the jump
// skips nothing. Each row is converted into `row` (the caller's, width * 4 bytes) just before libpng
// takes it, so that no second copy of the frame is made.
bool encode(std::FILE* file, const unsigned char* data, int width, int height, int stride, png_bytep row) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    unpremultiplyRow(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride), width, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool writePng(cairo_surface_t* imageSurface, const std::filesystem::path& path) {
  if (cairo_surface_status(imageSurface) != CAIRO_STATUS_SUCCESS) return false;
  if (cairo_surface_get_type(imageSurface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  if (cairo_image_surface_get_format(imageSurface) != CAIRO_FORMAT_ARGB32) return false;
  cairo_surface_flush(imageSurface);
  const int width = cairo_image_surface_get_width(imageSurface);
  const int height = cairo_image_surface_get_height(imageSurface);
  const int stride = cairo_image_surface_get_stride(imageSurface);
  const unsigned char* data = cairo_image_surface_get_data(imageSurface);
  if (width <= 0 || height <= 0 || data == nullptr) return false;

  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool encoded = encode(file, data, width, height, stride, row.data());
  const bool closed = std::fclose(file) == 0;
  return encoded && closed;
}

bool encodePng(cairo_surface_t* imageSurface, std::string& bytes) {
  if (cairo_surface_status(imageSurface) != CAIRO_STATUS_SUCCESS) return false;
  if (cairo_surface_get_type(imageSurface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  if (cairo_image_surface_get_format(imageSurface) != CAIRO_FORMAT_ARGB32) return false;
  cairo_surface_flush(imageSurface);
  const int width = cairo_image_surface_get_width(imageSurface);
  const int height = cairo_image_surface_get_height(imageSurface);
  const int stride = cairo_image_surface_get_stride(imageSurface);
  const unsigned char* data = cairo_image_surface_get_data(imageSurface);
  if (width <= 0 || height <= 0 || data == nullptr) return false;

  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* memory = ::open_memstream(&buffer, &length);
  if (memory == nullptr) return false;
  const bool encoded = encode(memory, data, width, height, stride, row.data());
  const bool closed = std::fclose(memory) == 0;
  if (encoded && closed && buffer != nullptr) bytes.append(buffer, length);
  std::free(buffer);
  return encoded && closed;
}

}  // namespace brellan::ui
