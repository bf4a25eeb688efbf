#pragma once
// The host's own account of what it shows, for tests and for looking into a running widget:
// rewritten atomically after every frame when `run --debug-dump FILE` asks for it.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "host/desktop/rendered_widget.h"

namespace brellan::host {

// A digest of the picture's pixels: equal pictures give equal digests.
std::string pictureDigest(cairo_surface_t* image);

nlohmann::json describeFrame(const RenderedWidget& rendered);

// Replaces the file whole (temporary file and rename), so a reader never sees half a dump.
void writeDebugDump(const std::string& path, const nlohmann::json& dump);

}  // namespace brellan::host
