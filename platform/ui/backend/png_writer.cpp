#include "platform/ui/backend/png_writer.h"

#include <cstdio>
#include <cstdlib>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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

constexpr int compressionLevel = 1;
// A strip of rows is deflated on a thread of its own once a frame has this many bytes of rows per
// strip; the medium widget at 2x (1 MB of rows) is deflated in four strips side by side.
constexpr std::size_t bytesPerStrip = 256 * 1024;
constexpr std::size_t mostStrips = 4;
constexpr int rowsPerPass = 16;

// One strip's rows as PNG scanlines (filter byte 0, straight RGBA), deflated without a header: all but
// the last end with a full flush, on a byte boundary, so that the strips' data follow one another as one
// deflate stream; the last ends it. Each strip starts with an empty window, which costs a few bytes of
// compression at each seam and nothing else.
struct Strip {
  int firstRow = 0;
  int rowCount = 0;
  bool last = false;
  std::string deflated;
  uLong adler = 0;
  std::size_t scanlineBytes = 0;
  bool ok = false;
  bool outOfMemory = false;
};

void deflateStrip(const unsigned char* data, int width, int stride, Strip& strip) {
  z_stream stream{};
  if (deflateInit2(&stream, compressionLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
  const std::size_t scanline = 1 + static_cast<std::size_t>(width) * 4;
  std::vector<unsigned char> rows(scanline * rowsPerPass);
  unsigned char out[64 * 1024];
  strip.adler = adler32(0L, Z_NULL, 0);
  bool ok = true;
  for (int done = 0; ok && done < strip.rowCount;) {
    const int count = std::min(rowsPerPass, strip.rowCount - done);
    for (int i = 0; i < count; ++i) {
      const int y = strip.firstRow + done + i;
      unsigned char* line = rows.data() + static_cast<std::size_t>(i) * scanline;
      line[0] = 0;
      unpremultiplyRow(reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride), width,
                       line + 1);
    }
    done += count;
    const auto bytes = static_cast<uInt>(scanline * static_cast<std::size_t>(count));
    strip.adler = adler32(strip.adler, rows.data(), bytes);
    strip.scanlineBytes += bytes;
    const int flush = done < strip.rowCount ? Z_NO_FLUSH : strip.last ? Z_FINISH : Z_FULL_FLUSH;
    stream.next_in = rows.data();
    stream.avail_in = bytes;
    do {
      stream.next_out = out;
      stream.avail_out = sizeof out;
      if (deflate(&stream, flush) == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      strip.deflated.append(reinterpret_cast<const char*>(out), sizeof out - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  strip.ok = ok;
}

// A strip on any thread: running out of memory is noted, to be raised on the calling thread once every
// strip's thread has been joined, as the program reports it.
void deflateStripNoting(const unsigned char* data, int width, int stride, Strip& strip) {
  try {
    deflateStrip(data, width, stride, strip);
  } catch (const std::bad_alloc&) {
    strip.ok = false;
    strip.outOfMemory = true;
  }
}

// The zlib stream of the whole image's scanlines: a header, the strips' deflate data, the Adler-32 of all.
bool deflateImage(const unsigned char* data, int width, int height, int stride, std::string& zlibStream) {
  const std::size_t scanline = 1 + static_cast<std::size_t>(width) * 4;
  const std::size_t total = scanline * static_cast<std::size_t>(height);
  // As many strips as the size calls for, never by the machine's cores: the same frame gives the same
  // file everywhere.
  const std::size_t count = std::clamp<std::size_t>(total / bytesPerStrip, 1, std::min<std::size_t>(mostStrips, height));
  std::vector<Strip> strips(count);
  for (std::size_t i = 0; i < count; ++i) {
    strips[i].firstRow = static_cast<int>(static_cast<std::size_t>(height) * i / count);
    strips[i].rowCount = static_cast<int>(static_cast<std::size_t>(height) * (i + 1) / count) - strips[i].firstRow;
    strips[i].last = i + 1 == count;
  }
  std::vector<std::thread> workers;
  for (std::size_t i = 0; i + 1 < count; ++i) {
    try {
      workers.emplace_back(deflateStripNoting, data, width, stride, std::ref(strips[i]));
    } catch (const std::system_error&) {
      deflateStripNoting(data, width, stride, strips[i]);  // no thread to be had: this one does it
    } catch (const std::bad_alloc&) {
      deflateStripNoting(data, width, stride, strips[i]);
    }
  }
  deflateStripNoting(data, width, stride, strips.back());
  for (std::thread& worker : workers) worker.join();
  for (const Strip& strip : strips) {
    if (strip.outOfMemory) throw std::bad_alloc();
  }

  zlibStream.assign("\x78\x01", 2);  // deflate, 32 KiB window, the fastest level, no dictionary
  uLong adler = adler32(0L, Z_NULL, 0);
  for (const Strip& strip : strips) {
    if (!strip.ok) return false;
    zlibStream += strip.deflated;
    adler = adler32_combine(adler, strip.adler, static_cast<z_off_t>(strip.scanlineBytes));
  }
  for (int shift = 24; shift >= 0; shift -= 8) zlibStream += static_cast<char>((adler >> shift) & 0xff);
  return true;
}

// libpng writes the signature, the header and the chunks around the image data deflated above; it
// reports errors by longjmp, and this function holds no object with a destructor, so the jump skips
// nothing.
bool writeChunks(std::FILE* file, int width, int height, const std::string& zlibStream) {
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IDAT"), reinterpret_cast<png_const_bytep>(zlibStream.data()),
                  zlibStream.size());
  png_write_chunk(png, reinterpret_cast<png_const_bytep>("IEND"), nullptr, 0);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The rows of a flushed ARGB image surface; nothing for a failed surface, another kind or format, or an
// empty one.
struct ImageRows {
  const unsigned char* data = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
};

std::optional<ImageRows> argbRows(cairo_surface_t* imageSurface) {
  if (cairo_surface_status(imageSurface) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  if (cairo_surface_get_type(imageSurface) != CAIRO_SURFACE_TYPE_IMAGE) return std::nullopt;
  if (cairo_image_surface_get_format(imageSurface) != CAIRO_FORMAT_ARGB32) return std::nullopt;
  cairo_surface_flush(imageSurface);
  ImageRows image{cairo_image_surface_get_data(imageSurface), cairo_image_surface_get_width(imageSurface),
                  cairo_image_surface_get_height(imageSurface), cairo_image_surface_get_stride(imageSurface)};
  if (image.width <= 0 || image.height <= 0 || image.data == nullptr) return std::nullopt;
  return image;
}

bool encode(std::FILE* file, const ImageRows& image) {
  std::string zlibStream;
  return deflateImage(image.data, image.width, image.height, image.stride, zlibStream) &&
         writeChunks(file, image.width, image.height, zlibStream);
}

}  // namespace

bool writePng(cairo_surface_t* imageSurface, const std::filesystem::path& path) {
  const std::optional<ImageRows> image = argbRows(imageSurface);
  if (!image) return false;

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool encoded = encode(file, *image);
  const bool closed = std::fclose(file) == 0;
  return encoded && closed;
}

bool encodePng(cairo_surface_t* imageSurface, std::string& bytes) {
  const std::optional<ImageRows> image = argbRows(imageSurface);
  if (!image) return false;

  char* buffer = nullptr;
  std::size_t length = 0;
  std::FILE* memory = ::open_memstream(&buffer, &length);
  if (memory == nullptr) return false;
  const bool encoded = encode(memory, *image);
  const bool closed = std::fclose(memory) == 0;
  if (encoded && closed && buffer != nullptr) bytes.append(buffer, length);
  std::free(buffer);
  return encoded && closed;
}

}  // namespace brellan::ui
