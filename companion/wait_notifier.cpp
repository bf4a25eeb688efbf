/*
 * Sends desktop notices over the session bus and reads the setting that turns them off.
 * WaitNotifier keeps one connection between notices: send() has connect() open or replace it, asks
 * the bus whether a notification server is there, and then queues the message. The settings
 * functions stand apart from it: defaultCompanionSettingsFile() gives a path,
 * readNotificationSetting() turns that file into a NotificationSetting, and describe() words its
 * problem.
 */
#include "companion/wait_notifier.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/foundation/home_folder.h"

namespace brellan::companion {
namespace {

constexpr const char* notificationsName = "org.freedesktop.Notifications";
constexpr gint busCallTimeoutMs = 2000;

// The session bus's address as the session gives it; empty when there is none (no autolaunch).
std::string sessionBusAddress() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
    return address;
  }
  // A relative path is ignored. With /run/user/1000 the result is "unix:path=/run/user/1000/bus",
  // given only if a socket exists there.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    const std::string socket = std::string(runtime) + "/bus";
    struct stat status {};
    if (::stat(socket.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) return "unix:path=" + socket;
  }
  return {};
}

struct FreeString {
  void operator()(gchar* text) const { g_free(text); }
};

}  // namespace

WaitNotifier::~WaitNotifier() {
  if (bus_ == nullptr) return;
  // Notifications still queued reach the bus before the companion ends.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

bool WaitNotifier::connect() {
  // A connection the bus has closed is released and replaced, so notices work again after the bus
  // comes back.
  if (bus_ != nullptr && !g_dbus_connection_is_closed(bus_)) return true;
  if (bus_ != nullptr) g_object_unref(bus_);
  bus_ = nullptr;
  const std::string address = sessionBusAddress();
  if (address.empty()) return false;
  bus_ = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  // With exit-on-close set, GIO would end the whole process when the bus goes away.
  if (bus_ != nullptr) g_dbus_connection_set_exit_on_close(bus_, FALSE);
  return bus_ != nullptr;
}

bool WaitNotifier::serverPresent() {
  // The question goes to the bus itself, so asking does not start a server. The call blocks for up
  // to two seconds; an error or a timeout counts as no server.
  GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner",
                                                g_variant_new("(s)", notificationsName), G_VARIANT_TYPE("(b)"),
                                                G_DBUS_CALL_FLAGS_NONE, busCallTimeoutMs, nullptr, nullptr);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned;
}

bool WaitNotifier::send(const WaitNotice& notice) {
  if (!connect() || !serverPresent()) return false;
  // Servers that speak body markup would read a question's "<" or "&" as markup.
  std::unique_ptr<gchar, FreeString> body(g_markup_escape_text(notice.body.c_str(), -1));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string("brellan"));
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  g_variant_builder_add(&hints, "{sv}", "category", g_variant_new_string("im.received"));
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  // The variant copies the strings and consumes both builders, so body may be freed on return. The
  // actions list stays empty; 0 replaces no earlier notification, and -1 leaves the expiry to the
  // server.
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", "Brellan", 0u, "brellan-widget", notice.summary.c_str(),
                                       body.get(), &actions, &hints, -1);
  // No answer is awaited: the follower never waits on the notification server.
  g_dbus_connection_call(bus_, notificationsName, "/org/freedesktop/Notifications", notificationsName, "Notify",
                         parameters, nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, busCallTimeoutMs, nullptr, nullptr,
                         nullptr);
  // True means the message was queued: with no callback given, a later failure is not seen here.
  return true;
}

NotificationSetting readNotificationSetting(const std::string& settingsFile) {
  // Notifications start as enabled, so each early return below leaves them on.
  NotificationSetting setting;
  setting.file = settingsFile;
  if (settingsFile.empty()) return setting;
  std::error_code error;
  if (!std::filesystem::exists(settingsFile, error)) return setting;
  if (!std::filesystem::is_regular_file(settingsFile, error)) {
    setting.problem = NotificationSetting::Problem::notARegularFile;
    return setting;
  }
  GKeyFile* file = g_key_file_new();
  GError* failure = nullptr;
  if (!g_key_file_load_from_file(file, settingsFile.c_str(), G_KEY_FILE_NONE, &failure)) {
    setting.problem = NotificationSetting::Problem::notAKeyFile;
    setting.detail = failure->message;
    g_error_free(failure);
  } else if (g_key_file_has_key(file, "notifications", "enabled", nullptr)) {
    const gboolean enabled = g_key_file_get_boolean(file, "notifications", "enabled", &failure);
    if (failure != nullptr) {
      setting.problem = NotificationSetting::Problem::notABoolean;
      g_error_free(failure);
    } else {
      setting.enabled = enabled;
    }
  }
  g_key_file_free(file);
  return setting;
}

std::string describe(const NotificationSetting& setting) {
  switch (setting.problem) {
    case NotificationSetting::Problem::none:
      return {};
    case NotificationSetting::Problem::notARegularFile:
      return setting.file + ": not a regular file; notifications stay on";
    case NotificationSetting::Problem::notAKeyFile:
      return setting.file + ": " + setting.detail + "; notifications stay on";
    case NotificationSetting::Problem::notABoolean:
      return setting.file + ": [notifications] enabled expects true or false; notifications stay on";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new Problem is not handled.
  return {};
}

std::string defaultCompanionSettingsFile() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
    return std::string(config) + "/brellan-companion/settings.ini";
  }
  const auto home = foundation::homeFolder();
  // An unknown home folder gives an empty name, which readNotificationSetting() takes as no
  // settings file.
  return home ? (*home / ".config" / "brellan-companion" / "settings.ini").string() : std::string();
}

}  // namespace brellan::companion
