#pragma once
// Renders one frame of a widget for its window: the content view laid out and drawn by the toolkit's
// widget renderer into the widget's kept picture at the window's scale factor (only where it changed
// since the last frame), plus its buttons, rows and shown texts, all read from the toolkit's output stage.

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

// The frame's picture is `picture`'s surface, shared: the next frame draws into it again.
RenderedWidget renderFrame(const ui::View& content, const widgetkit::WidgetEnvironment& environment, int scale,
                           const ButtonActivator& activator, widgetkit::RetainedPicture& picture);

}  // namespace brellan::host
