#pragma once
// The user's settings file, $XDG_CONFIG_HOME/brellan-widget/settings.ini (or `run --settings FILE`),
// a GLib key file:
//
//   [placement]              [widget]
//   corner=bottom-right      families=medium,large
//   margin=32                scheme=dark
//                            mode=fullColor
//
// Every key is optional; the command line wins over the file, the file over the defaults.

#include <optional>
#include <string>
#include <vector>

#include "host/logic/placement.h"
#include "host/logic/run_options.h"
#include "platform/ui/view/environment_values.h"

namespace brellan::host {

struct WidgetSettings {
  PlacementSettings placement;
  std::vector<ui::WidgetFamily> families;  // empty: not set
  std::optional<ui::ColorScheme> scheme;
  std::optional<ui::WidgetRenderingMode> mode;
  std::optional<BackendChoice> backend;  // [widget] backend=auto|x11|wayland
};

struct SettingsFileResult {
  WidgetSettings settings;
  bool missing = false;                // no file at that path
  std::optional<std::string> problem;  // one line for stderr: unreadable, not a key file, bad values, unknown keys
};

// Reads the file without ever blocking: a FIFO or a device at the path is refused, not opened for
// reading. A bad value is reported and ignored, the others still apply; an unknown group or key is
// reported (a typo would otherwise be silently without effect).
SettingsFileResult readSettingsFile(const std::string& path);

// The widgets to show: the command line's families, else the file's, else one medium.
std::vector<ui::WidgetFamily> effectiveFamilies(const RunOptions& options, const WidgetSettings& settings);

// $XDG_CONFIG_HOME/brellan-widget/settings.ini (<home>/.config when unset, the home of
// foundation::homeFolder, as for the shared container); empty without a home.
std::string defaultSettingsPath();

}  // namespace brellan::host
