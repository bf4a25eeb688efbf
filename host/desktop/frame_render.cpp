/*
 * Lays the content out once and reads everything else from that one layout, so the picture, the
 * texts, the click areas and the rows agree with each other. Buttons, hit areas and row readings
 * come as parallel lists joined by index, which holds only while all of them keep the order of the
 * button regions.
 */
#include "host/desktop/frame_render.h"

#include <algorithm>
#include <cmath>

#include "host/logic/row_reading.h"
#include "platform/widgetkit/widget_sizes.h"

namespace brellan::host {

RenderedWidget renderFrame(const ui::View& content, const widgetkit::WidgetEnvironment& environment, int scale,
                           const ButtonActivator& activator, widgetkit::RetainedPicture& picture) {
  const widgetkit::WidgetLayout layout = widgetkit::layoutWidget(content, environment);
  const ui::Size size = widgetkit::widgetSize(environment.family);
  RenderedWidget rendered;
  // Rounded up, so that a fractional size does not lose its last partial point.
  rendered.width = static_cast<int>(std::ceil(size.width));
  rendered.height = static_cast<int>(std::ceil(size.height));
  rendered.scale = std::max(1, scale);
  const widgetkit::RetainedPicture::Redrawn redrawn = picture.draw(layout, rendered.scale);
  rendered.redrawnWhole = redrawn.whole;
  rendered.redrawnAreas = redrawn.areas;
  // Takes a reference of its own, since the frame's SurfacePointer destroys one when it goes; the
  // kept picture still holds the surface.
  rendered.image.reset(cairo_surface_reference(picture.surface()));
  rendered.texts = widgetkit::widgetTexts(layout);

  const std::vector<ui::ButtonRegion> regions = widgetkit::widgetButtons(layout);
  const std::vector<std::optional<RowReading>> rows = rowsOfButtons(widgetkit::widgetAccessibility(layout), regions.size());
  std::vector<Frame> symbols;
  for (const ui::ButtonRegion& region : regions) symbols.push_back(region.frame);
  const std::vector<Frame> hits = hitAreas(symbols, minimumHitSide, Frame{0, 0, size.width, size.height});
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const ui::ButtonRegion& region = regions[i];
    ButtonTarget target;
    target.frame = symbols[i];
    target.hitFrame = hits[i];
    target.accessibilityLabel = region.accessibilityLabel;
    target.action = region.action;
    // Stays empty without an activator or an action, which makes the button inert.
    if (activator && region.action) target.activate = activator(region.action);
    // A button on no card has no reading: it still becomes a target, but adds no row and gets no
    // description.
    if (i < rows.size() && rows[i]) {
      target.accessibleDescription = rows[i]->title;
      rendered.rows.push_back(RowTarget{rows[i]->frame, rows[i]->name, rows[i]->tooltip});
    }
    rendered.buttons.push_back(std::move(target));
  }
  return rendered;
}

}  // namespace brellan::host
