#pragma once
// The widget's application: the "Brellan" entry (brellan.desktop) that brellan-companion installs.
// A click on the widget away from its pins opens it, as a click on a widget opens its app: the
// "Not running" notice's "Open Brellan to see your sessions." then does what it says.

#include <string>

namespace brellan::host {

inline constexpr const char* applicationEntryID = "brellan.desktop";

// Launches the entry through GIO (the desktop's own launcher rules: its Exec line, the search path
// of application folders). Returns an empty text on success, else one line saying why not.
std::string openApplicationEntry(const char* entryID = applicationEntryID);

}  // namespace brellan::host
