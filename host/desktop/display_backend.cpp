/*
 * Finds out what the choice of GTK's display backend depends on, and puts the decision into
 * effect. The layer-shell and XSETTINGS probes each open a short connection of their own and close
 * it before returning, so they need nothing from GTK. The scale lookup goes from cheap to costly:
 * the environment, then the X server, then mutter over the session bus. Its result travels through
 * the process environment, which is why it has to run before GTK starts.
 */
#include "host/desktop/display_backend.h"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gio/gio.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

namespace brellan::host {
namespace {

void onGlobal(void* found, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) *static_cast<bool*>(found) = true;
}

// Must exist although it does nothing: libwayland aborts when an event arrives for a null listener
// entry.
void onGlobalRemoved(void*, wl_registry*, uint32_t) {}

bool xsettingsManagerRuns() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return true;  // nothing to learn here: GTK will say it cannot open it
  // A running XSETTINGS manager owns a selection named after its screen: "_XSETTINGS_S0" for
  // screen 0.
  const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
  const Atom atom = XInternAtom(display, selection.c_str(), False);
  const bool owned = XGetSelectionOwner(display, atom) != None;
  XCloseDisplay(display);
  return owned;
}

// Gives none on any failure: no bus, no mutter (the call does not start one), no answer within
// 1000 ms, or a reply of another shape.
std::optional<int> mutterScaleForX11() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return std::nullopt;
  GVariant* state = g_dbus_connection_call_sync(
      bus, "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig",
      "GetCurrentState", nullptr, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
  g_object_unref(bus);
  if (state == nullptr) return std::nullopt;
  std::optional<int> scale;
  // The whole signature is checked first, so that child 3 surely exists and is the property
  // dictionary.
  if (g_variant_is_of_type(state, G_VARIANT_TYPE("(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})"))) {
    GVariant* properties = g_variant_get_child_value(state, 3);
    gint32 value = 0;
    if (g_variant_lookup(properties, "legacy-ui-scaling-factor", "i", &value) && value >= 1) scale = value;
    g_variant_unref(properties);
  }
  g_variant_unref(state);
  return scale;
}

}  // namespace

bool compositorOffersLayerShell() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return false;  // libwayland would try "wayland-0" instead
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return false;
  bool found = false;
  wl_registry* registry = wl_display_get_registry(display);
  static const wl_registry_listener listener{&onGlobal, &onGlobalRemoved};
  wl_registry_add_listener(registry, &listener, &found);
  // Blocks until the compositor has answered, by which time onGlobal has run for the globals it
  // announced; before this, `found` would still be false.
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return found;
}

std::optional<int> followGnomeScaleOnXwayland() {
  const char* chosen = std::getenv("GDK_SCALE");
  if ((chosen != nullptr && *chosen != '\0') || xsettingsManagerRuns()) return std::nullopt;
  const auto scale = mutterScaleForX11();
  // A scale of 1 is what GTK uses anyway, so the environment stays untouched.
  if (!scale || *scale == 1) return std::nullopt;
  ::setenv("GDK_SCALE", std::to_string(*scale).c_str(), /*overwrite=*/1);
  return scale;
}

void applyBackend(const BackendDecision& decision) {
  if (!decision.backend) return;
  // GTK tries GDK_BACKEND's names only where they are allowed: the chosen one alone is left.
  ::unsetenv("GDK_BACKEND");
  gdk_set_allowed_backends(decision.backend->c_str());
}

}  // namespace brellan::host
