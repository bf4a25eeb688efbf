#pragma once
// What the app asks of the text engine about fonts: to add its own faces to the process's font set. The
// fontconfig side stays behind this (pango/font_configuration.h).

#include <filesystem>

namespace brellan::ui {

// Adds a font file of the application to the process's font set; false when fontconfig rejects it (or it
// cannot be read), which leaves its face unavailable. Texts measured after it may resolve to its face.
bool addApplicationFont(const std::filesystem::path& file);

}  // namespace brellan::ui
