#pragma once
// Which of GTK's display backends the widget opens its windows through. GNOME's Wayland session has
// no layer-shell, so a Wayland window there is an ordinary one (placed by the compositor, on one
// workspace, raised by a click, in Alt+Tab); through Xwayland the same window takes the EWMH hints
// and sits on the desktop. So on GNOME without layer-shell, with Xwayland there, X11 is chosen.

#include <functional>
#include <optional>
#include <string>

namespace brellan::host {

enum class BackendChoice { automatic, x11, wayland };

std::optional<BackendChoice> parseBackendChoice(const std::string& text);  // auto, x11, wayland

struct DisplayEnvironment {
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string x11Display;      // DISPLAY
  std::string currentDesktop;  // XDG_CURRENT_DESKTOP, a colon-separated list
  std::string gdkBackend;      // GDK_BACKEND, the user's own choice for GTK
};

DisplayEnvironment displayEnvironment();  // read from the process's environment

struct BackendDecision {
  std::optional<std::string> backend;  // "x11" or "wayland" for GTK; none: GTK's own order
  std::optional<std::string> line;     // one line for stderr at start, saying why
};

// The line said at start when the widget opens through Xwayland on GNOME, with the scale it took, if any.
std::string xwaylandLine(const std::string& display, std::optional<int> scale);

// `offersLayerShell` is asked only when the answer matters, since it connects to the compositor.
BackendDecision decideBackend(BackendChoice choice, const DisplayEnvironment& environment,
                              const std::function<bool()>& offersLayerShell);

}  // namespace brellan::host
