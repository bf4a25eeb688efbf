#pragma once
// Tells when the desktop's work area changes on X11: a panel or dock started (or ended) after the
// widgets were placed sets the root window's _NET_WORKAREA, which GDK reports as no monitor change.

#include <gtk/gtk.h>

#include <functional>

namespace brellan::host {

class WorkAreaWatch {
 public:
  // `changed` runs on the main loop after the root window's _NET_WORKAREA (or GTK's per-desktop
  // _GTK_WORKAREAS_Dn) is set or deleted. Does nothing outside X11.
  explicit WorkAreaWatch(std::function<void()> changed);
  ~WorkAreaWatch();
  WorkAreaWatch(const WorkAreaWatch&) = delete;
  WorkAreaWatch& operator=(const WorkAreaWatch&) = delete;

 private:
  static GdkFilterReturn onEvent(GdkXEvent* event, GdkEvent*, gpointer self);

  std::function<void()> changed_;
  GdkWindow* root_ = nullptr;
};

}  // namespace brellan::host
