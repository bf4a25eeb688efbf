/*
 * Packs the options one run may pass to another into a dictionary and unpacks them on the other
 * side. An option that is not set gets no key, and the reader takes a missing key as unset, so
 * both functions must agree on key names and value types.
 */
#include "host/logic/handed_options.h"

#include <filesystem>
#include <system_error>

namespace brellan::host {
namespace {

// A value of another type counts as missing. The string found is borrowed from the dictionary, so
// it is copied.
std::optional<std::string> lookupString(GVariant* handed, const char* key) {
  const gchar* value = nullptr;
  if (!g_variant_lookup(handed, key, "&s", &value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

GVariant* handedOptions(const RunOptions& options) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  if (options.corner) g_variant_builder_add(&builder, "{sv}", "corner", g_variant_new_string(std::string(name(*options.corner)).c_str()));
  if (options.margin) g_variant_builder_add(&builder, "{sv}", "margin", g_variant_new_int32(*options.margin));
  if (options.settingsFile) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(*options.settingsFile, error);
    // If the path cannot be made absolute, it is sent as given.
    g_variant_builder_add(&builder, "{sv}", "settings",
                          g_variant_new_string(error ? options.settingsFile->c_str() : absolute.c_str()));
  }
  if (options.scheme) g_variant_builder_add(&builder, "{sv}", "scheme", g_variant_new_string(std::string(ui::name(*options.scheme)).c_str()));
  if (options.mode) g_variant_builder_add(&builder, "{sv}", "mode", g_variant_new_string(std::string(ui::name(*options.mode)).c_str()));
  return g_variant_builder_end(&builder);
}

RunOptions adoptHandedOptions(RunOptions current, GVariant* handed) {
  // Cleared before the dictionary is checked, so a null or wrongly typed one also leaves these
  // five unset.
  current.corner.reset();
  current.margin.reset();
  current.settingsFile.reset();
  current.scheme.reset();
  current.mode.reset();
  if (handed == nullptr || !g_variant_is_of_type(handed, G_VARIANT_TYPE_VARDICT)) return current;
  if (const auto corner = lookupString(handed, "corner")) current.corner = parseCorner(*corner);
  gint32 margin = 0;
  // A margin outside 0 to maximumMargin is dropped, not clamped: -1 leaves it unset.
  if (g_variant_lookup(handed, "margin", "i", &margin) && margin >= 0 && margin <= maximumMargin) current.margin = margin;
  current.settingsFile = lookupString(handed, "settings");
  if (const auto scheme = lookupString(handed, "scheme")) current.scheme = ui::parseColorScheme(*scheme);
  if (const auto mode = lookupString(handed, "mode")) current.mode = ui::parseWidgetRenderingMode(*mode);
  return current;
}

}  // namespace brellan::host
