#pragma once
// What `brellan-widget run` was asked for on its command line.

#include <optional>
#include <string>
#include <vector>

#include "host/logic/backend_choice.h"
#include "host/logic/placement.h"
#include "platform/ui/view/environment_values.h"

namespace brellan::host {

struct RunOptions {
  std::vector<ui::WidgetFamily> families;          // one window each, in this order; none given: the settings
                                                   // file's, else one medium
  std::optional<Corner> corner;
  std::optional<int> margin;
  std::optional<std::string> settingsFile;         // instead of the one in the user's config folder
  std::optional<ui::ColorScheme> scheme;           // overrides the settings file and the desktop's preference
  std::optional<ui::WidgetRenderingMode> mode;     // over the settings file's, else fullColor
  bool preview = false;                            // the gallery preview entry instead of the timeline
  bool previewUntilSnapshot = false;               // the preview only while no snapshot can be read
  std::optional<std::string> debugDump;            // a JSON file rewritten after every frame
  std::optional<BackendChoice> backend;            // over the settings file's, else automatic
};

}  // namespace brellan::host
