/*
 * Turns a draw procedure into pixels or into a PNG, SVG or PDF file. Each route makes a Cairo
 * context, scales it so the procedure can work in points, and runs the procedure once. PNG goes
 * through an in-memory image that is then encoded, while the vector formats write to their file
 * through Cairo and are checked after the surface is finished.
 */
#include "platform/ui/backend/image_output.h"

#include "platform/ui/backend/png_writer.h"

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

bool writeImage(const std::filesystem::path& path, ImageFormat format, Size size, double scale,
                const DrawProcedure& draw) {
  const std::string file = path.string();
  switch (format) {
    case ImageFormat::png: {
      SurfacePtr surface = renderToImageSurface(size, scale, draw);
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
      return writePng(surface.get(), path);
    }
    case ImageFormat::svg: {
      SurfacePtr surface(cairo_svg_surface_create(file.c_str(), size.width * scale, size.height * scale));
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
      cairo_svg_surface_set_document_unit(surface.get(), CAIRO_SVG_UNIT_PX);
      return drawAndFinish(surface.get(), scale, draw);
    }
    case ImageFormat::pdf: {
      SurfacePtr surface(cairo_pdf_surface_create(file.c_str(), size.width * scale, size.height * scale));
      if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return false;
      return drawAndFinish(surface.get(), scale, draw);
    }
  }
  return false;
}

}  // namespace brellan::ui
