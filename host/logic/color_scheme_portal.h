#pragma once
// Follows the desktop's light or dark preference through the settings portal
// (org.freedesktop.portal.Settings, namespace org.freedesktop.appearance, key color-scheme).
// Read once at start and then followed live through SettingChanged. Where there is no session bus, no
// portal or no such setting, `onUnavailable` says so once, and the caller asks elsewhere.

#include <cstdint>
#include <functional>

#include "platform/ui/view/environment_values.h"

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GCancellable GCancellable;

namespace brellan::host {

// The portal's values: 1 prefers dark; 0 (no preference) and 2 (prefers light) are light, as is anything newer.
ui::ColorScheme colorSchemeFromPortalValue(std::uint32_t value);

class ColorSchemePortal {
 public:
  // `onChange` runs on the main loop with every scheme the portal reports, the first reading included.
  explicit ColorSchemePortal(std::function<void(ui::ColorScheme)> onChange, std::function<void()> onUnavailable = {});
  ~ColorSchemePortal();
  ColorSchemePortal(const ColorSchemePortal&) = delete;
  ColorSchemePortal& operator=(const ColorSchemePortal&) = delete;

 private:
  static void onBusReady(void* source, void* result, void* self);
  static void onReadReply(void* source, void* result, void* self);
  static void onSettingChanged(GDBusConnection*, const char*, const char*, const char*, const char*, void* parameters, void* self);

  void unavailable();

  std::function<void(ui::ColorScheme)> onChange_;
  std::function<void()> onUnavailable_;
  GCancellable* cancellable_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  unsigned subscription_ = 0;
};

}  // namespace brellan::host
