/*
 * Looks a desktop entry up by id, launches it through GIO without passing files, and returns the
 * outcome as a value that the second function turns into text. A failure travels in that value,
 * and printing it is left to the caller.
 */
#include "host/logic/application_entry.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

namespace brellan::host {

ApplicationOpening openApplicationEntry(const char* entryID) {
  GDesktopAppInfo* entry = g_desktop_app_info_new(entryID);
  if (entry == nullptr) return {ApplicationOpening::Reason::notInstalled, entryID, {}};
  GAppLaunchContext* context = g_app_launch_context_new();
  GError* error = nullptr;
  const gboolean launched = g_app_info_launch(G_APP_INFO(entry), nullptr, context, &error);
  g_object_unref(context);
  g_object_unref(entry);
  if (launched) return {ApplicationOpening::Reason::opened, entryID, {}};
  // The message is copied into the result's string, so the error can be freed before returning.
  ApplicationOpening failed{ApplicationOpening::Reason::notLaunched, entryID,
                            error != nullptr ? error->message : "unknown error"};
  if (error != nullptr) g_error_free(error);
  return failed;
}

std::string describe(const ApplicationOpening& opening) {
  switch (opening.reason) {
    case ApplicationOpening::Reason::opened:
      return {};
    case ApplicationOpening::Reason::notInstalled:
      return "no application entry " + opening.entryID + " is installed (brellan-companion installs it)";
    case ApplicationOpening::Reason::notLaunched:
      return "cannot open " + opening.entryID + ": " + opening.detail;
  }
  // Reached only by a value outside the enumeration, since each named reason returns above.
  return {};
}

}  // namespace brellan::host
