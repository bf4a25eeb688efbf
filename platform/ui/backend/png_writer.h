#pragma once
// PNG files from ARGB32 image surfaces, written for speed: zlib level 1 and no row filter, a large
// frame's rows deflated in strips on threads side by side (one deflate stream all the same). The pixels
// a reader decodes are exactly those Cairo's own writer would give (the same un-premultiplication);
// only the compressed bytes differ. Cairo's writer spends most of a cold render in zlib's default level
// and the adaptive filters, for files of a few kilobytes that nobody keeps compressed.

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brellan::ui {

// Writes the surface (CAIRO_FORMAT_ARGB32 only) as 8-bit RGBA; false on any failure.
bool writePng(cairo_surface_t* imageSurface, const std::filesystem::path& path);
// The same PNG's bytes, appended to `bytes`.
bool encodePng(cairo_surface_t* imageSurface, std::string& bytes);

// One row of premultiplied native-endian ARGB32 pixels as straight RGBA bytes, rounding as Cairo does.
void unpremultiplyRow(const std::uint32_t* pixels, int width, std::uint8_t* rgba);

}  // namespace brellan::ui
