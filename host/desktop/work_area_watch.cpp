/*
 * Runs a callback when a work area property of the X11 root window changes, through a GDK event
 * filter that stays installed until the object is destroyed; on other backends nothing is
 * installed.
 */
#include "host/desktop/work_area_watch.h"

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#endif

#include <cstring>

namespace brellan::host {

WorkAreaWatch::WorkAreaWatch(std::function<void()> changed) : changed_(std::move(changed)) {
#ifdef GDK_WINDOWING_X11
  GdkDisplay* display = gdk_display_get_default();
  if (!GDK_IS_X11_DISPLAY(display)) return;
  root_ = gdk_get_default_root_window();
  // Property changes of the root window reach this client only once it asks for them.
  gdk_window_set_events(root_, static_cast<GdkEventMask>(gdk_window_get_events(root_) | GDK_PROPERTY_CHANGE_MASK));
  gdk_window_add_filter(root_, &WorkAreaWatch::onEvent, this);
#endif
}

WorkAreaWatch::~WorkAreaWatch() {
  // GDK finds the filter by the same function and data pair; left installed, it would call into a
  // destroyed object.
  if (root_ != nullptr) gdk_window_remove_filter(root_, &WorkAreaWatch::onEvent, this);
}

GdkFilterReturn WorkAreaWatch::onEvent(GdkXEvent* event, GdkEvent*, gpointer self) {
#ifdef GDK_WINDOWING_X11
  const auto* xevent = static_cast<const XEvent*>(event);
  if (xevent->type != PropertyNotify) return GDK_FILTER_CONTINUE;
  auto* watch = static_cast<WorkAreaWatch*>(self);
  GdkDisplay* display = gdk_display_get_default();
  const char* name = gdk_x11_get_xatom_name_for_display(display, xevent->xproperty.atom);
  // The 16 characters are the whole prefix, so a numbered name such as _GTK_WORKAREAS_D0 matches
  // too.
  if (name != nullptr && (std::strcmp(name, "_NET_WORKAREA") == 0 || std::strncmp(name, "_GTK_WORKAREAS_D", 16) == 0)) {
    if (watch->changed_) watch->changed_();
  }
#else
  (void)event;
  (void)self;
#endif
  // Matched events are passed on as well, so GDK still handles them.
  return GDK_FILTER_CONTINUE;
}

}  // namespace brellan::host
