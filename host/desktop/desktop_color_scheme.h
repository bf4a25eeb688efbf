#pragma once
// The desktop's light or dark preference, from the first source that knows it: the settings portal;
// where it cannot tell, GSettings org.gnome.desktop.interface color-scheme; where that is missing or
// says "default", GTK's gtk-application-prefer-dark-theme and a theme name ending in "-dark". Every
// source is followed live.

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "host/logic/color_scheme_portal.h"

namespace brellan::host {

class DesktopColorScheme {
 public:
  // `onChange` runs on the main loop with each scheme a source reports, the first reading included.
  explicit DesktopColorScheme(std::function<void(ui::ColorScheme)> onChange);
  ~DesktopColorScheme();
  DesktopColorScheme(const DesktopColorScheme&) = delete;
  DesktopColorScheme& operator=(const DesktopColorScheme&) = delete;

 private:
  void followFallbacks();
  void readFallbacks();
  static void onFallbackChanged(GObject*, GParamSpec*, gpointer self);

  std::function<void(ui::ColorScheme)> onChange_;
  std::unique_ptr<ColorSchemePortal> portal_;
  GSettings* gnomeInterface_ = nullptr;  // null where the schema or its key is not installed
  GtkSettings* gtkSettings_ = nullptr;
};

}  // namespace brellan::host
