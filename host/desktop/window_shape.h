#pragma once
// The shape of a window without a compositor, from its picture: the points at least half covered (the
// window's own coordinates, a block of pixels at a scale above 1), and every pixel of those points made
// opaque in the point's own colour, so that no edge pixel shows blended against black. After a frame that drew only some areas
// of the kept picture, only those areas are taken again: the rest of the picture was made opaque already.

#include <cairo.h>

#include "host/logic/hit_area.h"

#include <vector>

namespace brellan::host {

// The shape of the whole picture, `width` × `height` points (the caller owns the region). Makes the
// picture's edge pixels opaque.
cairo_region_t* shapeOfPicture(cairo_surface_t* picture, int width, int height);

// `shape` brought up to date after the picture was drawn again in `areas` (whole points), whose edge
// pixels are then made opaque.
void reshapeAreas(cairo_region_t* shape, cairo_surface_t* picture, int width, int height, const std::vector<Frame>& areas);

}  // namespace brellan::host
