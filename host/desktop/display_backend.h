#pragma once
// What choosing GTK's display backend needs from the display itself (see backend_choice.h).

#include <optional>

#include "host/logic/backend_choice.h"

namespace brellan::host {

// Connects to the Wayland compositor of WAYLAND_DISPLAY and looks for wlr-layer-shell among its globals.
bool compositorOffersLayerShell();

// Applies a decision before gtk_init: the backend is the only one GTK may open.
void applyBackend(const BackendDecision& decision);

// GTK on X11 takes its scale from the XSETTINGS manager, which a GNOME session starts beside Xwayland
// (gsd-xsettings, which asks mutter). Where none runs yet and the user set no GDK_SCALE, the widget
// takes the scale mutter gives X11 programs (DisplayConfig's legacy-ui-scaling-factor), as that manager
// would. Returns the scale set, if any. Call before gtk_init, after choosing X11 for GNOME.
std::optional<int> followGnomeScaleOnXwayland();

}  // namespace brellan::host
