/*
 * Reads the desktop's colour scheme over D-Bus in a chain of asynchronous steps: get the session
 * bus, subscribe to changes, then ask for the current value. The first reading and later signals
 * go through the same unwrapping and end in the same change callback. The callbacks hold a plain
 * pointer to the object, so destruction has to cancel the pending step and drop the subscription.
 */
#include "host/logic/color_scheme_portal.h"

#include <gio/gio.h>

#include <cstring>

namespace brellan::host {
namespace {

constexpr const char* portalName = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* settingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* appearanceNamespace = "org.freedesktop.appearance";
constexpr const char* colorSchemeKey = "color-scheme";

// Read answers (v) with the value itself wrapped in a further variant; SettingChanged carries one variant.
bool unwrapScheme(GVariant* value, ui::ColorScheme& scheme) {
  GVariant* inner = value;
  // Takes a reference of its own, so that the loop can release each layer alike while the caller's
  // reference stays untouched.
  g_variant_ref(inner);
  // A doubly wrapped number takes two rounds, a bare one none.
  while (g_variant_is_of_type(inner, G_VARIANT_TYPE_VARIANT)) {
    GVariant* next = g_variant_get_variant(inner);
    g_variant_unref(inner);
    inner = next;
  }
  const bool isNumber = g_variant_is_of_type(inner, G_VARIANT_TYPE_UINT32);
  // The output is written only when the innermost value is a uint32; otherwise the caller's
  // variable keeps what it held.
  if (isNumber) scheme = colorSchemeFromPortalValue(g_variant_get_uint32(inner));
  g_variant_unref(inner);
  return isNumber;
}

}  // namespace

ui::ColorScheme colorSchemeFromPortalValue(std::uint32_t value) {
  return value == 1 ? ui::ColorScheme::dark : ui::ColorScheme::light;
}

ColorSchemePortal::ColorSchemePortal(std::function<void(ui::ColorScheme)> onChange, std::function<void()> onUnavailable)
    : onChange_(std::move(onChange)), onUnavailable_(std::move(onUnavailable)) {
  cancellable_ = g_cancellable_new();
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_, reinterpret_cast<GAsyncReadyCallback>(&ColorSchemePortal::onBusReady), this);
}

ColorSchemePortal::~ColorSchemePortal() {
  // Cancelling first: a pending reply then never reaches this object.
  g_cancellable_cancel(cancellable_);
  if (bus_ != nullptr) {
    // The subscription carries this object's address, so it must end before the object does; 0
    // means none was made.
    if (subscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }
  g_object_unref(cancellable_);
}

void ColorSchemePortal::onBusReady(void* /*source*/, void* result, void* self) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(static_cast<GAsyncResult*>(result), &error);
  auto* portal = static_cast<ColorSchemePortal*>(self);
  if (bus == nullptr) {
    // Must be asked before the error is freed. After a cancellation the object may be gone, so the
    // pointer is not followed in that case.
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    if (!cancelled) portal->unavailable();  // no session bus
    return;
  }
  // The finish call hands over a reference, which the destructor releases.
  portal->bus_ = bus;
  // Subscribing before the read means that a change made while the reply is under way is still
  // heard.
  portal->subscription_ = g_dbus_connection_signal_subscribe(
      bus, portalName, settingsInterface, "SettingChanged", portalPath, appearanceNamespace, G_DBUS_SIGNAL_FLAGS_NONE,
      reinterpret_cast<GDBusSignalCallback>(&ColorSchemePortal::onSettingChanged), portal, nullptr);
  // Not auto-starting a missing portal would leave the first reading to chance; the call may start it.
  g_dbus_connection_call(bus, portalName, portalPath, settingsInterface, "Read",
                         g_variant_new("(ss)", appearanceNamespace, colorSchemeKey), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, 5000, portal->cancellable_,
                         reinterpret_cast<GAsyncReadyCallback>(&ColorSchemePortal::onReadReply), portal);
}

void ColorSchemePortal::onReadReply(void* source, void* result, void* self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(static_cast<GDBusConnection*>(source), static_cast<GAsyncResult*>(result), &error);
  if (reply == nullptr) {
    // No portal, a portal without the Settings interface, no such setting; or cancelled (self is gone).
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    if (!cancelled) static_cast<ColorSchemePortal*>(self)->unavailable();
    return;
  }
  GVariant* value = g_variant_get_child_value(reply, 0);
  // Only a starting value: it is reported only after unwrapping has replaced it.
  ui::ColorScheme scheme = ui::ColorScheme::light;
  if (unwrapScheme(value, scheme)) {
    static_cast<ColorSchemePortal*>(self)->onChange_(scheme);
  } else {
    static_cast<ColorSchemePortal*>(self)->unavailable();
  }
  g_variant_unref(value);
  g_variant_unref(reply);
}

void ColorSchemePortal::unavailable() {
  // The callback is optional, and calling an empty std::function would throw.
  if (onUnavailable_) onUnavailable_();
}

void ColorSchemePortal::onSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                         void* parameters, void* self) {
  auto* arguments = static_cast<GVariant*>(parameters);
  // g_variant_get needs a value that matches its format string, so a signal of another shape is
  // dropped first.
  if (!g_variant_is_of_type(arguments, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // The two strings are borrowed from the arguments and must not be freed; the value is a new
  // reference, released at the end.
  g_variant_get(arguments, "(&s&sv)", &space, &key, &value);
  ui::ColorScheme scheme = ui::ColorScheme::light;
  // Other keys in the same namespace arrive here too. A value that is no uint32 is ignored,
  // leaving the last reported scheme standing.
  if (std::strcmp(space, appearanceNamespace) == 0 && std::strcmp(key, colorSchemeKey) == 0 && unwrapScheme(value, scheme)) {
    static_cast<ColorSchemePortal*>(self)->onChange_(scheme);
  }
  g_variant_unref(value);
}

}  // namespace brellan::host
