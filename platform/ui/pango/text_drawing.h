#pragma once
// How the backend draws a text command: its lines, each shaped by Pango in the command's font and
// features and drawn at the command's origin plus the line's box, in the current cairo source. The
// shaped lines are looked up in the thread's cache (pango/shaped_lines.h); a line that is not there (a
// text measured on another thread, or by another measurer) is shaped here and kept.

#include "platform/ui/geometry/geometry.h"
#include "platform/ui/text/text_measurer.h"
#include "platform/ui/view/font.h"

#include <cairo.h>

#include <vector>

namespace brellan::ui {

void drawTextLines(cairo_t* cr, const std::vector<TextLine>& lines, const Font& font, bool monospacedDigit, Point origin);

}  // namespace brellan::ui
