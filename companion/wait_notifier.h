#pragma once
// Desktop notifications through the session bus (org.freedesktop.Notifications, with GIO). The bus is
// reached only when a notice is sent, and nothing is sent when no notification server owns the name:
// no server is started for it, and no bus is started either (GLib would otherwise launch one on X11).

#include <gio/gio.h>

#include <string>

#include "companion/core/wait_notices.h"

namespace brellan::companion {

class WaitNotifier {
 public:
  WaitNotifier() = default;
  ~WaitNotifier();
  WaitNotifier(const WaitNotifier&) = delete;
  WaitNotifier& operator=(const WaitNotifier&) = delete;

  // Sends one notification without waiting for the server's answer; false when it was not sent.
  bool send(const WaitNotice& notice);

 private:
  bool connect();
  bool serverPresent();

  GDBusConnection* bus_ = nullptr;
};

// The user's settings file for the companion: `[notifications] enabled=false` turns them off. A
// missing file, key or section leaves them on; a bad value or an unreadable file is reported
// (`problem`, worded by describe) and leaves them on too.
struct NotificationSetting {
  enum class Problem {
    none,
    notARegularFile,
    notAKeyFile,  // detail: the key-file reader's message
    notABoolean,  // [notifications] enabled is neither true nor false
  };
  bool enabled = true;
  Problem problem = Problem::none;
  std::string file;
  std::string detail;
};
NotificationSetting readNotificationSetting(const std::string& settingsFile);
// One line for stderr (without the program's name); empty when there is no problem.
std::string describe(const NotificationSetting& setting);
// $XDG_CONFIG_HOME/brellan-companion/settings.ini (~/.config/... when unset); empty when unknown.
std::string defaultCompanionSettingsFile();

}  // namespace brellan::companion
