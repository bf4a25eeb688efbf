#include "platform/ui/backend/image_output.h"

#include "platform/ui/backend/png_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/foundation/atomic_file.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace brellan::ui {

std::optional<ImageFormat> imageFormatForPath(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".png") return ImageFormat::png;
  if (extension == ".svg") return ImageFormat::svg;
  if (extension == ".pdf") return ImageFormat::pdf;
  return std::nullopt;
}

namespace {
// Rounds up so a partly covered pixel is kept, with a minimum of 1. The 1e-9 absorbs
// floating-point noise: 1.1 * 100 gives 110.00000000000001, which would otherwise become 111.
int pixels(double points, double scale) { return std::max(1, static_cast<int>(std::ceil(points * scale - 1e-9))); }

bool drawAndFinish(cairo_surface_t* surface, double scale, const DrawProcedure& draw) {
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  draw(cr);
  // Read before the context is destroyed, since drawing errors are recorded on it.
  const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  // Finishing writes out the rest of the document, so the surface status is tested only afterwards
  // to catch output errors.
  cairo_surface_finish(surface);
  return ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
}
}  // namespace

SurfacePtr renderToImageSurface(Size size, double scale, const DrawProcedure& draw) {
  SurfacePtr surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels(size.width, scale), pixels(size.height, scale)));
  renderIntoImageSurface(surface.get(), scale, draw);
  return surface;
}

void renderIntoImageSurface(cairo_surface_t* surface, double scale, const DrawProcedure& draw) {
  cairo_t* cr = cairo_create(surface);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  // Back to Cairo's default operator; under CLEAR the draw procedure would erase instead of paint.
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_scale(cr, scale, scale);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
}

namespace {

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The image's bytes, drawn in memory.
std::optional<std::string> encodeImage(ImageFormat format, Size size, double scale, const DrawProcedure& draw) {
  std::string bytes;
  switch (format) {
    case ImageFormat::png: {
      SurfacePtr surface = renderToImageSurface(size, scale, draw);
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
      if (!encodePng(surface.get(), bytes)) return std::nullopt;
      return bytes;
    }
    case ImageFormat::svg: {
      SurfacePtr surface(
          cairo_svg_surface_create_for_stream(appendToString, &bytes, size.width * scale, size.height * scale));
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
      cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
      if (!drawAndFinish(surface.get(), scale, draw)) return std::nullopt;
      return bytes;
    }
    case ImageFormat::pdf: {
      SurfacePtr surface(
          cairo_pdf_surface_create_for_stream(appendToString, &bytes, size.width * scale, size.height * scale));
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
      if (!drawAndFinish(surface.get(), scale, draw)) return std::nullopt;
      return bytes;
    }
  }
  return std::nullopt;
}

// Where an image named `path` is written: the path itself, or, for a symbolic link, the file it
// leads to when that lies in a folder of this user's own (a link into someone else's folder is
// refused: errno EPERM).
std::optional<std::filesystem::path> imageTarget(const std::filesystem::path& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  std::error_code error;
  std::filesystem::path named = std::filesystem::read_symlink(path, error);
  if (!error && named.is_relative()) named = path.parent_path() / named;
  const std::filesystem::path target = error ? named : std::filesystem::weakly_canonical(named, error);
  struct stat at {};
  if (!error && ::lstat(target.c_str(), &at) == 0 && !S_ISREG(at.st_mode)) error = std::make_error_code(std::errc::not_supported);
  struct stat folder {};
  if (error || ::stat(target.parent_path().c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
      folder.st_uid != ::geteuid()) {
    errno = EPERM;
    return std::nullopt;
  }
  return target;
}

}  // namespace

bool writeImage(const std::filesystem::path& path, ImageFormat format, Size size, double scale,
                const DrawProcedure& draw) {
  // Drawn whole in memory, then put in place by a rename: a full disk or a kill leaves the old image
  // (or none), never a broken one.
  const auto target = imageTarget(path);
  if (!target) return false;
  const auto bytes = encodeImage(format, size, scale, draw);
  if (!bytes) return false;
  // The replacement is made private; an image is for the user to share: the mode a new file would
  // get, or the one the image it replaces had.
  struct stat old {};
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const mode_t mode = ::stat(target->c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : (0666 & ~mask);
  auto staged = foundation::StagedReplacement::stage(*target, *bytes);
  if (!staged) return false;
  if (!staged->setMode(mode)) return false;
  if (!staged->commit()) return false;
  foundation::syncFolder(target->parent_path());
  return true;
}

}  // namespace brellan::ui
