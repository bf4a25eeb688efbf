#include "host/logic/application_id.h"

#include <glib.h>

#include <algorithm>

namespace brellan::host {

std::string applicationId(const std::vector<ui::WidgetFamily>& families, const std::string& containerFolder) {
  std::string id = applicationIdBase;
  // Each family once, so the id stays far below D-Bus's 255 characters (at most four elements).
  std::vector<ui::WidgetFamily> named;
  for (ui::WidgetFamily family : families) {
    if (std::find(named.begin(), named.end(), family) != named.end()) continue;
    named.push_back(family);
    id += "." + std::string(ui::name(family));
  }
  // An element may not start with a digit: the digest gets a letter in front.
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, containerFolder.c_str(), -1);
  id += ".f" + std::string(digest, 12);
  g_free(digest);
  return id;
}

}  // namespace brellan::host
