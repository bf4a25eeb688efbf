#pragma once
// Puts widget windows on the desktop, below the other windows, in the way the session allows:
// the wlr layer-shell's bottom layer on Wayland compositors that have it (wlroots, KDE), the EWMH
// hints on X11, and an ordinary undecorated window elsewhere (GNOME on Wayland).

#include <gtk/gtk.h>

#include <string_view>

#include "host/logic/placement.h"

namespace brellan::host {

enum class DesktopLayer { layerShell, x11, ordinaryWindow };

// Call after gtk_init.
DesktopLayer detectDesktopLayer();
bool onWayland();
std::string_view describe(DesktopLayer layer);

// Before the window is first shown (layer-shell windows must be set up before they are mapped).
void prepareForDesktop(GtkWindow* window, DesktopLayer layer);

// Places a window `offset` away from the corner. Call again when the monitors change.
void placeOnDesktop(GtkWindow* window, DesktopLayer layer, Corner corner, CornerOffset offset, Size size);

// The usable area (in points) of the monitor that the widgets go to.
Size desktopArea(Point* origin);

}  // namespace brellan::host
