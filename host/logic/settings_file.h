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

// What is wrong with the file, or with one value of it (which is then ignored).
struct SettingsProblem {
  enum class Reason {
    unreadable,       // the file cannot be opened or examined; error: errno
    notARegularFile,  // a folder, a FIFO, a device
    tooLarge,         // larger than a settings file can be
    notAKeyFile,      // value: the key-file reader's message
    unknownSection,   // group
    unknownKey,       // group, key
    notUTF8,          // group, key, value: the raw value
    badValue,         // group, key, value
  };
  Reason reason = Reason::unreadable;
  std::string group;
  std::string key;
  std::string value;
  int error = 0;
  friend bool operator==(const SettingsProblem&, const SettingsProblem&) = default;
};

struct SettingsFileResult {
  std::string path;  // the file read
  WidgetSettings settings;
  bool missing = false;                   // no file at that path
  std::vector<SettingsProblem> problems;  // in the order found; none for a good or a missing file
};

// Reads the file without ever blocking: a FIFO or a device at the path is refused, not opened for
// reading. A bad value is reported and ignored, the others still apply; an unknown group or key is
// reported (a typo would otherwise be silently without effect).
SettingsFileResult readSettingsFile(const std::string& path);

// The problems as one bounded line for stderr, naming the file, every name and value quoted so that
// no control byte reaches the terminal; absent when there is none.
std::optional<std::string> describeProblems(const SettingsFileResult& result);

// The widgets to show: the command line's families, else the file's, else one medium.
std::vector<ui::WidgetFamily> effectiveFamilies(const RunOptions& options, const WidgetSettings& settings);

// $XDG_CONFIG_HOME/brellan-widget/settings.ini (<home>/.config when unset, the home of
// foundation::homeFolder, as for the shared container); empty without a home.
std::string defaultSettingsPath();

}  // namespace brellan::host
