/*
 * Replays a display list on a Cairo context in order, so later commands paint over earlier ones.
 * Each fill, stroke or text passes its colour through the rendering mode just before painting;
 * groups redirect the drawing to an offscreen layer until their end composites it. The stack of
 * opacities runs parallel to Cairo's own stacks of saved states and groups, so the three must grow
 * and shrink together.
 */
#include "platform/ui/backend/cairo_renderer.h"

#include "platform/ui/pango/text_drawing.h"

#include <vector>

namespace brellan::ui {

namespace {

void setColor(cairo_t* cr, const Rgba& color) { cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a); }

cairo_line_cap_t cairoCap(LineCap cap) {
  switch (cap) {
    case LineCap::butt: return CAIRO_LINE_CAP_BUTT;
    case LineCap::round: return CAIRO_LINE_CAP_ROUND;
    case LineCap::square: return CAIRO_LINE_CAP_SQUARE;
  }
  return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t cairoJoin(LineJoin join) {
  switch (join) {
    case LineJoin::miter: return CAIRO_LINE_JOIN_MITER;
    case LineJoin::round: return CAIRO_LINE_JOIN_ROUND;
    case LineJoin::bevel: return CAIRO_LINE_JOIN_BEVEL;
  }
  return CAIRO_LINE_JOIN_MITER;
}

// Composites the innermost open layer and restores the state its begin saved (the clip of its bounds).
void endGroup(cairo_t* cr, std::vector<double>& groups) {
  // The order matters: the pop makes the layer the source, the paint needs that source and the
  // clip, and the restore discards both. Nested opacities multiply, so a 0.5 layer inside another
  // 0.5 layer ends at 0.25.
  cairo_pop_group_to_source(cr);
  cairo_paint_with_alpha(cr, groups.back());
  groups.pop_back();
  cairo_restore(cr);
}

}  // namespace

// Only the hue is replaced, and the alpha stays the command's own: a colour at alpha 0.3 is still
// painted at 0.3, whatever alpha the accent colour has.
Rgba recolor(const Rgba& color, bool accentable, const RenderStyle& style) {
  switch (style.mode) {
    case WidgetRenderingMode::fullColor: return color;
    case WidgetRenderingMode::accented:
      if (accentable) return {style.accentColor.r, style.accentColor.g, style.accentColor.b, color.a};
      return {1, 1, 1, color.a};
    case WidgetRenderingMode::vibrant: return {1, 1, 1, color.a};
  }
  return color;
}

void appendPath(cairo_t* cr, const Path& path) {
  for (const Path::Element& element : path.elements()) {
    const auto& p = element.points;
    switch (element.kind) {
      case Path::ElementKind::move: cairo_move_to(cr, p[0].x, p[0].y); break;
      case Path::ElementKind::line: cairo_line_to(cr, p[0].x, p[0].y); break;
      // The end point is stored first and the two control points after it, whereas Cairo takes the
      // end point last.
      case Path::ElementKind::curve: cairo_curve_to(cr, p[1].x, p[1].y, p[2].x, p[2].y, p[0].x, p[0].y); break;
      case Path::ElementKind::close: cairo_close_path(cr); break;
    }
  }
}

void drawDisplayList(cairo_t* cr, const DisplayList& list, const RenderStyle& style) {
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  std::vector<double> groups;  // the opacities of the open groups
  for (const DrawCommand& command : list) {
    std::visit(
        [&](const auto& operation) {
          using T = std::decay_t<decltype(operation)>;
          if constexpr (std::is_same_v<T, FillCommand>) {
            // The path is not part of the state that cairo_save keeps, so one left by the caller
            // would otherwise be filled too.
            cairo_new_path(cr);
            appendPath(cr, operation.path);
            cairo_set_fill_rule(cr, operation.style.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            cairo_set_antialias(cr, operation.style.antialiased ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
            setColor(cr, recolor(operation.color, command.accentable, style));
            cairo_fill(cr);
            // Strokes do not set antialiasing themselves, so a fill without it must not leave it
            // off for them.
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
          } else if constexpr (std::is_same_v<T, StrokeCommand>) {
            cairo_new_path(cr);
            appendPath(cr, operation.path);
            cairo_set_line_width(cr, operation.style.lineWidth);
            cairo_set_line_cap(cr, cairoCap(operation.style.lineCap));
            cairo_set_line_join(cr, cairoJoin(operation.style.lineJoin));
            cairo_set_miter_limit(cr, operation.style.miterLimit);
            // An empty pattern passes a count of 0, which turns dashing off and so clears the
            // dashes of an earlier stroke.
            cairo_set_dash(cr, operation.style.dash.data(), static_cast<int>(operation.style.dash.size()),
                           operation.style.dashPhase);
            setColor(cr, recolor(operation.color, command.accentable, style));
            cairo_stroke(cr);
          } else if constexpr (std::is_same_v<T, TextCommand>) {
            setColor(cr, recolor(operation.color, command.accentable, style));
            drawTextLines(cr, operation.lines, operation.font, operation.monospacedDigit, operation.origin);
          } else if constexpr (std::is_same_v<T, BeginGroupCommand>) {
            // A layer is as large as the clip: bounds keep it small.
            cairo_save(cr);
            if (operation.bounds) {
              cairo_new_path(cr);
              const Rect& b = *operation.bounds;
              cairo_rectangle(cr, b.x, b.y, b.width, b.height);
              cairo_clip(cr);
            }
            // The opacity waits for the group's end, where it applies to the finished layer: two
            // overlapping opaque shapes at 0.5 fade as one, with no darker overlap.
            groups.push_back(operation.opacity);
            cairo_push_group(cr);
          } else if constexpr (std::is_same_v<T, EndGroupCommand>) {
            // An end without a begin is skipped; the return leaves only the visitor, and the loop
            // goes on with the next command.
            if (groups.empty()) return;
            endGroup(cr, groups);
          }
        },
        command.operation);
  }
  // An unbalanced list still leaves cr as it was.
  while (!groups.empty()) endGroup(cr, groups);
  cairo_restore(cr);
}

}  // namespace brellan::ui
