#pragma once
// The widget's application: the "Brellan" entry (brellan.desktop) that brellan-companion installs.
// A click on the widget away from its pins opens it, as a click on a widget opens its app: the
// "Not running" notice's "Open Brellan to see your sessions." then does what it says.

#include <string>

namespace brellan::host {

inline constexpr const char* applicationEntryID = "brellan.desktop";

// What became of an attempt to open the entry.
struct ApplicationOpening {
  enum class Reason {
    opened,
    notInstalled,  // no entry of that id on the application search path
    notLaunched,   // detail: GIO's message
  };
  Reason reason = Reason::opened;
  std::string entryID;
  std::string detail;
  explicit operator bool() const { return reason == Reason::opened; }
};

// Launches the entry through GIO (the desktop's own launcher rules: its Exec line, the search path
// of application folders).
ApplicationOpening openApplicationEntry(const char* entryID = applicationEntryID);

// One line for stderr saying why it did not open; empty when it did.
std::string describe(const ApplicationOpening& opening);

}  // namespace brellan::host
