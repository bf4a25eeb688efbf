/*
 * Brings a kept surface up to date by comparing the new display list with the one it last showed.
 * The damage between the two becomes disjoint areas of whole points, and their total size decides
 * between a partial and a whole redraw. A partial redraw clears those areas under a clip and
 * replays only the commands that reach into them. The stored list, environment, background, size
 * and scale describe the pixels now on the surface, so they change together, after the painting.
 */
#include "platform/widgetkit/retained_picture.h"

#include "platform/ui/paint/damage.h"
#include "platform/ui/paint/display_list.h"

#include <algorithm>
#include <cmath>

namespace brellan::widgetkit {

namespace {

// Strict comparisons: rectangles that share only an edge do not intersect, so 0 to 10 and 10 to 15
// stay separate areas.
bool intersects(const ui::Rect& a, const ui::Rect& b) {
  return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}

bool intersectsAny(const ui::Rect& rect, const std::vector<ui::Rect>& areas) {
  return std::any_of(areas.begin(), areas.end(), [&](const ui::Rect& area) { return intersects(rect, area); });
}

// The commands that can touch the areas: leaves that reach into one, and the groups around them. A group
// that reaches into none is left out whole.
ui::DisplayList commandsTouching(const ui::DisplayList& list, const std::vector<ui::Rect>& areas) {
  const std::vector<ui::Rect> bounds = ui::paintedBounds(list);
  ui::DisplayList touching;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& operation = list[i].operation;
    const bool begin = std::holds_alternative<ui::BeginGroupCommand>(operation);
    if (begin && !intersectsAny(bounds[i], areas)) {
      int depth = 0;
      // Starts on the group's own begin, so depth goes to 1 there and nested groups are counted
      // too. It stops on the matching end, which the outer loop then steps past: neither marker is
      // copied and the pairs stay balanced.
      for (; i < list.size(); ++i) {
        if (std::holds_alternative<ui::BeginGroupCommand>(list[i].operation)) ++depth;
        if (std::holds_alternative<ui::EndGroupCommand>(list[i].operation) && --depth == 0) break;
      }
      continue;
    }
    // An end reached here belongs to a group whose begin was kept, so it is kept without a test.
    if (begin || std::holds_alternative<ui::EndGroupCommand>(operation) || intersectsAny(bounds[i], areas)) {
      touching.push_back(list[i]);
    }
  }
  return touching;
}

// Overlaps would count twice; the sum is exact for the disjoint areas redrawAreas returns.
double area(const std::vector<ui::Rect>& rects) {
  double sum = 0;
  for (const ui::Rect& rect : rects) sum += rect.width * rect.height;
  return sum;
}

// Past this share of the widget, one whole redraw costs less than drawing the areas.
constexpr double largestPartialShare = 0.5;

}  // namespace

std::vector<ui::Rect> redrawAreas(const std::vector<ui::Rect>& damage, ui::Size size) {
  std::vector<ui::Rect> areas;
  for (const ui::Rect& rect : damage) {
    // Rounded outwards, then clamped: 10.3 to 20.2 becomes 10 to 21. A rectangle wholly outside
    // the widget collapses to no width or height and is dropped below.
    const double x0 = std::clamp(std::floor(rect.x), 0.0, size.width);
    const double y0 = std::clamp(std::floor(rect.y), 0.0, size.height);
    const double x1 = std::clamp(std::ceil(rect.maxX()), 0.0, size.width);
    const double y1 = std::clamp(std::ceil(rect.maxY()), 0.0, size.height);
    if (x1 > x0 && y1 > y0) areas.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  // Overlapping areas become their union until none overlap: each pixel is cleared and drawn once.
  for (bool merged = true; merged;) {
    merged = false;
    // The search restarts after each merge, because the grown area may now reach one it missed
    // before. Each merge removes an area, so this ends.
    for (std::size_t i = 0; i < areas.size() && !merged; ++i) {
      for (std::size_t j = i + 1; j < areas.size(); ++j) {
        if (!intersects(areas[i], areas[j])) continue;
        const double x = std::min(areas[i].x, areas[j].x);
        const double y = std::min(areas[i].y, areas[j].y);
        areas[i] = {x, y, std::max(areas[i].maxX(), areas[j].maxX()) - x, std::max(areas[i].maxY(), areas[j].maxY()) - y};
        areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
        break;
      }
    }
  }
  return areas;
}

RetainedPicture::Redrawn RetainedPicture::draw(const WidgetLayout& widget, int scale) {
  ui::DisplayList list = ui::paint(*widget.root);
  const ui::Rgba background = paintedBackground(widget);
  // The background is compared separately because it is painted outside the display list, where
  // damageBetween cannot see it.
  const bool sameSetting = list_ && surface_ && scale == scale_ && widget.size == size_ &&
                           widget.environment.family == environment_.family &&
                           widget.environment.scheme == environment_.scheme &&
                           widget.environment.mode == environment_.mode && background == background_;
  Redrawn redrawn;
  if (sameSetting) {
    redrawn.areas = redrawAreas(ui::damageBetween(*list_, list), widget.size);
    // On a 300 by 100 widget, areas totalling more than 15000 square points turn into a whole
    // redraw; exactly half stays partial.
    redrawn.whole = area(redrawn.areas) > largestPartialShare * widget.size.width * widget.size.height;
  } else {
    redrawn.whole = true;
  }
  if (redrawn.whole) {
    redrawn.areas.clear();
    if (!surface_ || scale != scale_ || widget.size != size_) {
      surface_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(widget.size.width)) * scale,
                                                static_cast<int>(std::ceil(widget.size.height)) * scale));
      cairo_surface_set_device_scale(surface_.get(), scale, scale);
    }
    cairo_t* cr = cairo_create(surface_.get());
    // Old pixels must go first: a transparent or translucent background painted over them would
    // let them show through.
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    drawWidgetList(cr, widget, list);
    cairo_destroy(cr);
  } else if (!redrawn.areas.empty()) {
    cairo_t* cr = cairo_create(surface_.get());
    // Whole points are whole pixels at an integer scale: the clip is a set of pixel boxes, inside which
    // Cairo paints exactly what it paints unclipped.
    for (const ui::Rect& rect : redrawn.areas) cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    // A kept command may reach beyond the areas; the clip trims it there.
    drawWidgetList(cr, widget, commandsTouching(list, redrawn.areas));
    cairo_destroy(cr);
  }
  cairo_surface_flush(surface_.get());
  list_ = std::move(list);
  environment_ = widget.environment;
  background_ = background;
  size_ = widget.size;
  scale_ = scale;
  return redrawn;
}

}  // namespace brellan::widgetkit
