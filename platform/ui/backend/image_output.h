#pragma once
// Output surfaces: PNG through an image surface, SVG and PDF through Cairo's vector surfaces, all drawn
// by the same procedure. Every output measures size × scale units (pixels for PNG), with user space in points.

#include "platform/ui/geometry/geometry.h"

#include <cairo.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace brellan::ui {

enum class ImageFormat { png, svg, pdf };

// By the path's extension, case-insensitive (".png", ".svg", ".pdf"); nullopt for anything else.
std::optional<ImageFormat> imageFormatForPath(const std::filesystem::path& path);

using DrawProcedure = std::function<void(cairo_t*)>;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// A transparent ARGB32 image of ceil(size × scale) pixels with draw run at that scale.
SurfacePtr renderToImageSurface(Size size, double scale, const DrawProcedure& draw);
// Same, into a caller-owned ARGB32 surface (cleared first); for reusing one buffer across frames.
void renderIntoImageSurface(cairo_surface_t* surface, double scale, const DrawProcedure& draw);

// Writes the file; false when the surface cannot be created or written.
bool writeImage(const std::filesystem::path& path, ImageFormat format, Size size, double scale,
                const DrawProcedure& draw);

}  // namespace brellan::ui
