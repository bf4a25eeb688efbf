/*
 * Decides which display backend GTK is told to use and words the line that explains it. The
 * environment is first read into a plain structure, and the decision then works from that
 * structure and a callback, so it reads no process state itself.
 */
#include "host/logic/backend_choice.h"

#include <glib.h>

#include <cstdlib>
#include <sstream>

namespace brellan::host {
namespace {

// Unset and empty come out the same, which is why the decision needs only empty() tests.
std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

// Compares whole list elements, ignoring case: "ubuntu:GNOME" splits into "ubuntu" and "GNOME" and
// matches, while "GNOME-Classic" alone does not.
bool namesGnome(const std::string& currentDesktop) {
  std::istringstream names(currentDesktop);
  for (std::string name; std::getline(names, name, ':');) {
    if (g_ascii_strcasecmp(name.c_str(), "GNOME") == 0) return true;
  }
  return false;
}

}  // namespace

std::optional<BackendChoice> parseBackendChoice(const std::string& text) {
  if (text == "auto") return BackendChoice::automatic;
  if (text == "x11") return BackendChoice::x11;
  if (text == "wayland") return BackendChoice::wayland;
  return std::nullopt;
}

DisplayEnvironment displayEnvironment() {
  return {environmentValue("WAYLAND_DISPLAY"), environmentValue("DISPLAY"), environmentValue("XDG_CURRENT_DESKTOP"),
          environmentValue("GDK_BACKEND")};
}

BackendDecision decideBackend(BackendChoice choice, const DisplayEnvironment& environment,
                              const std::function<bool()>& offersLayerShell) {
  // An explicit choice returns before the environment is looked at or the compositor asked.
  if (choice == BackendChoice::x11) return {"x11", std::nullopt};
  if (choice == BackendChoice::wayland) return {"wayland", std::nullopt};
  // GTK's own order (Wayland first) where the user chose for GTK, outside Wayland, and where X11 would
  // bring nothing: another desktop, no Xwayland, or a compositor with layer-shell after all.
  if (!environment.gdkBackend.empty() || environment.waylandDisplay.empty() || environment.x11Display.empty() ||
      !namesGnome(environment.currentDesktop) || offersLayerShell()) {
    return {};
  }
  // The scale is not known at this point, so the line leaves that part out.
  return {"x11", xwaylandLine(environment.x11Display, std::nullopt)};
}

std::string xwaylandLine(const std::string& display, std::optional<int> scale) {
  return "GNOME on Wayland has no layer-shell: the widget opens through Xwayland (DISPLAY " + display +
         (scale ? ", scale " + std::to_string(*scale) : std::string()) +
         ") on the desktop, below the windows, on every workspace (--backend wayland, or backend=wayland in "
         "settings.ini, opens it as a Wayland window)";
}

}  // namespace brellan::host
