#pragma once
// Iterating the default GLib main context in a test until something has happened.

#include <glib.h>

#include <functional>

namespace brellan::testing {

// Iterates the default main context until `condition` holds; false after a generous bound. A hang
// guard, not a timing assertion: what never happens fails the test instead of blocking the suite.
inline bool runMainLoopUntil(const std::function<bool()>& condition) {
  bool gaveUp = false;
  const guint guard = g_timeout_add_seconds(
      20,
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &gaveUp);
  while (!condition() && !gaveUp) g_main_context_iteration(nullptr, TRUE);
  if (!gaveUp) g_source_remove(guard);
  return condition();
}

}  // namespace brellan::testing
