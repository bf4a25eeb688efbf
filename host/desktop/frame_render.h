#pragma once
// Renders one frame of a widget for its window: the content view laid out and drawn by the toolkit's
// widget renderer into the widget's kept picture at the window's scale factor (only where it changed
// since the last frame), plus its button frames.

#include <functional>
#include <memory>

#include "host/desktop/rendered_widget.h"
#include "platform/ui/view/button_action.h"
#include "platform/ui/view/view.h"
#include "platform/widgetkit/retained_picture.h"
#include "platform/widgetkit/widget_render.h"

namespace brellan::host {

// What pressing a button does, made from the button's action; an empty function leaves it inert.
using ButtonActivator = std::function<std::function<void()>(const std::shared_ptr<const ui::ButtonAction>&)>;

// The texts of a laid-out tree in reading (painting) order, one per line; with `relativeDates`, the
// dates of its relative times too.
std::string textsOf(const ui::LaidOutNode& root, std::vector<double>* relativeDates = nullptr);

// The frame's picture is `picture`'s surface, shared: the next frame draws into it again.
RenderedWidget renderFrame(const ui::View& content, const widgetkit::WidgetEnvironment& environment, int scale,
                           const ButtonActivator& activator, widgetkit::RetainedPicture& picture);

}  // namespace brellan::host
