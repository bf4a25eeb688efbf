#include "host/logic/application_entry.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace brellan::host {

std::string openApplicationEntry(const char* entryID) {
  GDesktopAppInfo* entry = g_desktop_app_info_new(entryID);
  if (entry == nullptr) {
    return std::string("no application entry ") + entryID + " is installed (brellan-companion installs it)";
  }
  GAppLaunchContext* context = g_app_launch_context_new();
  GError* error = nullptr;
  const gboolean launched = g_app_info_launch(G_APP_INFO(entry), nullptr, context, &error);
  g_object_unref(context);
  g_object_unref(entry);
  if (launched) return {};
  std::string problem = std::string("cannot open ") + entryID + ": " + (error != nullptr ? error->message : "unknown error");
  if (error != nullptr) g_error_free(error);
  return problem;
}

}  // namespace brellan::host
