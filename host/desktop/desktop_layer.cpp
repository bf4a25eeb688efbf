/*
 * Chooses how a widget window sits on the desktop and carries that out for each windowing system.
 * detectDesktopLayer needs an open display; its result is then passed to prepareForDesktop, before
 * the window is shown, and to placeOnDesktop whenever the position has to be worked out.
 * Layer-shell windows are positioned by anchors and margins, the others by absolute coordinates
 * within the monitor's work area.
 */
#include "host/desktop/desktop_layer.h"

#include <gtk-layer-shell/gtk-layer-shell.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace brellan::host {
namespace {

GdkMonitor* widgetMonitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // A display need not name a primary monitor, notably under Wayland, so the first one stands in.
  // The result is null only when there are no monitors.
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

bool isLeft(Corner corner) { return corner == Corner::topLeft || corner == Corner::bottomLeft; }
bool isTop(Corner corner) { return corner == Corner::topLeft || corner == Corner::topRight; }

}  // namespace

DesktopLayer detectDesktopLayer() {
  GdkDisplay* display = gdk_display_get_default();
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display)) {
    // Layer-shell is an optional protocol that each compositor may or may not offer, so it has to
    // be asked for at run time.
    return gtk_layer_is_supported() ? DesktopLayer::layerShell : DesktopLayer::ordinaryWindow;
  }
#endif
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display)) return DesktopLayer::x11;
#endif
  (void)display;
  return DesktopLayer::ordinaryWindow;
}

bool onWayland() {
#ifdef GDK_WINDOWING_WAYLAND
  return GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default());
#else
  return false;
#endif
}

std::string_view describe(DesktopLayer layer) {
  switch (layer) {
    case DesktopLayer::layerShell: return "layer-shell";
    case DesktopLayer::x11: return "x11";
    case DesktopLayer::ordinaryWindow: return "window";
  }
  return "window";
}

void prepareForDesktop(GtkWindow* window, DesktopLayer layer) {
  switch (layer) {
    case DesktopLayer::layerShell:
      // This has to run before the window is realized, and before the other layer-shell calls on
      // it.
      gtk_layer_init_for_window(window);
      gtk_layer_set_namespace(window, "brellan-widget");
      // The bottom layer lies above the wallpaper and below ordinary windows.
      gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_BOTTOM);
      // Zero reserves no screen space for the widget, yet still lets the compositor keep it clear
      // of panels that do reserve some.
      gtk_layer_set_exclusive_zone(window, 0);
      // Focus only when clicked or tabbed into, never taken from the window the user types in.
      gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND);
      break;
    case DesktopLayer::x11:
      // A utility window kept below, rather than a desktop window: window managers treat a desktop
      // window as the wallpaper and often never give it the keyboard, which the pin buttons need.
      gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
      gtk_window_set_keep_below(window, TRUE);
      gtk_window_stick(window);  // on all desktops
      gtk_window_set_skip_taskbar_hint(window, TRUE);
      gtk_window_set_skip_pager_hint(window, TRUE);
      gtk_window_set_accept_focus(window, TRUE);
      // Showing or remaking the window must not pull the keyboard focus away, although a click may
      // still give it.
      gtk_window_set_focus_on_map(window, FALSE);
      break;
    case DesktopLayer::ordinaryWindow:
      gtk_window_set_skip_taskbar_hint(window, TRUE);
      gtk_window_set_skip_pager_hint(window, TRUE);
      break;
  }
}

Size desktopArea(Point* origin) {
  // This size remains in use when there is no monitor to ask, so callers get a usable area even
  // then.
  GdkRectangle area{0, 0, 1280, 720};
  if (GdkMonitor* monitor = widgetMonitor()) gdk_monitor_get_workarea(monitor, &area);
  if (origin != nullptr) *origin = Point{area.x, area.y};
  return Size{area.width, area.height};
}

void placeOnDesktop(GtkWindow* window, DesktopLayer layer, Corner corner, CornerOffset offset, Size size) {
  if (layer == DesktopLayer::layerShell) {
    const GtkLayerShellEdge horizontal = isLeft(corner) ? GTK_LAYER_SHELL_EDGE_LEFT : GTK_LAYER_SHELL_EDGE_RIGHT;
    const GtkLayerShellEdge vertical = isTop(corner) ? GTK_LAYER_SHELL_EDGE_TOP : GTK_LAYER_SHELL_EDGE_BOTTOM;
    for (GtkLayerShellEdge edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT, GTK_LAYER_SHELL_EDGE_TOP,
                                   GTK_LAYER_SHELL_EDGE_BOTTOM}) {
      // Edges outside the corner are explicitly released, since the window may have been placed in
      // another corner before, and anchoring opposite edges would stretch it. For topRight, right
      // and top become true, left and bottom false.
      gtk_layer_set_anchor(window, edge, edge == horizontal || edge == vertical);
    }
    // Margins count only on anchored edges, so old values on the other two need no reset.
    gtk_layer_set_margin(window, horizontal, offset.horizontal);
    gtk_layer_set_margin(window, vertical, offset.vertical);
    return;
  }
  // The work area may not start at 0,0, for example beside a panel or on a second monitor, so its
  // origin goes into the position.
  Point origin{0, 0};
  const Size area = desktopArea(&origin);
  const Point position = absolutePosition(corner, origin, area, size, offset);
  // Wayland gives clients no say over the position of ordinary windows, so there the compositor
  // decides.
  gtk_window_move(window, position.x, position.y);
}

}  // namespace brellan::host
