#include "host/desktop/application_id.h"

#include <glib.h>

namespace brellan::host {

std::string applicationId(const std::vector<ui::WidgetFamily>& families, const std::string& containerFolder) {
  std::string id = applicationIdBase;
  for (ui::WidgetFamily family : families) id += "." + std::string(ui::name(family));
  // An element may not start with a digit: the digest gets a letter in front.
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, containerFolder.c_str(), -1);
  id += ".f" + std::string(digest, 12);
  g_free(digest);
  return id;
}

}  // namespace brellan::host
