/*
 * Reports the desktop's colour scheme through one callback. The portal gets that callback
 * directly, along with a second one that starts the fallbacks; until it fires, no GSettings or GTK
 * handler is connected. Each fallback signal then leads to readFallbacks, which reads the sources
 * again in order of precedence instead of using the value that changed, so a GTK theme change
 * cannot override a definite GNOME setting.
 */
#include "host/desktop/desktop_color_scheme.h"

#include "host/logic/color_scheme_fallback.h"

namespace brellan::host {
namespace {

constexpr const char* gnomeInterfaceSchema = "org.gnome.desktop.interface";
constexpr const char* gnomeColorSchemeKey = "color-scheme";

// GSettings aborts on a schema or key it does not know, so both are looked up first.
GSettings* gnomeInterfaceSettings() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return nullptr;
  // TRUE also searches the parent sources, so a schema installed in another data directory is
  // found.
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, gnomeInterfaceSchema, TRUE);
  if (schema == nullptr) return nullptr;
  const bool hasKey = g_settings_schema_has_key(schema, gnomeColorSchemeKey);
  g_settings_schema_unref(schema);
  return hasKey ? g_settings_new(gnomeInterfaceSchema) : nullptr;
}

}  // namespace

DesktopColorScheme::DesktopColorScheme(std::function<void(ui::ColorScheme)> onChange) : onChange_(std::move(onChange)) {
  portal_ = std::make_unique<ColorSchemePortal>(onChange_, [this] { followFallbacks(); });
}

DesktopColorScheme::~DesktopColorScheme() {
  // The portal goes first because its callback captures this object and could connect the very
  // handlers that are removed below.
  portal_.reset();
  if (gnomeInterface_ != nullptr) {
    g_signal_handlers_disconnect_by_data(gnomeInterface_, this);
    g_object_unref(gnomeInterface_);
  }
  // The default GtkSettings belongs to GTK, so it is only disconnected, while the GSettings object
  // above came from g_settings_new and must be released.
  if (gtkSettings_ != nullptr) g_signal_handlers_disconnect_by_data(gtkSettings_, this);
}

void DesktopColorScheme::followFallbacks() {
  if (gtkSettings_ != nullptr) return;  // already following them
  gnomeInterface_ = gnomeInterfaceSettings();
  if (gnomeInterface_ != nullptr) {
    g_signal_connect(gnomeInterface_, "changed::color-scheme", G_CALLBACK(+[](GSettings*, gchar*, gpointer self) {
                       static_cast<DesktopColorScheme*>(self)->readFallbacks();
                     }),
                     this);
  }
  gtkSettings_ = gtk_settings_get_default();
  if (gtkSettings_ != nullptr) {
    g_signal_connect(gtkSettings_, "notify::gtk-theme-name", G_CALLBACK(&DesktopColorScheme::onFallbackChanged), this);
    g_signal_connect(gtkSettings_, "notify::gtk-application-prefer-dark-theme",
                     G_CALLBACK(&DesktopColorScheme::onFallbackChanged), this);
  }
  // Reports a scheme without waiting for a change. It also reads the GNOME key after its handler
  // is connected, which GSettings requires before it emits "changed" for that key.
  readFallbacks();
}

void DesktopColorScheme::onFallbackChanged(GObject*, GParamSpec*, gpointer self) {
  static_cast<DesktopColorScheme*>(self)->readFallbacks();
}

void DesktopColorScheme::readFallbacks() {
  if (gnomeInterface_ != nullptr) {
    gchar* value = g_settings_get_string(gnomeInterface_, gnomeColorSchemeKey);
    const auto scheme = colorSchemeFromGnomeSetting(value);
    g_free(value);
    if (scheme) {
      onChange_(*scheme);
      return;
    }
  }
  // These defaults stand when there are no GTK settings: no dark preference and, below, an empty
  // theme name.
  gboolean preferDark = FALSE;
  gchar* theme = nullptr;
  if (gtkSettings_ != nullptr) {
    g_object_get(gtkSettings_, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &theme, nullptr);
  }
  onChange_(colorSchemeFromGtkSettings(preferDark != FALSE, theme != nullptr ? theme : ""));
  // g_object_get returned a copy of the name, owned here; g_free accepts null.
  g_free(theme);
}

}  // namespace brellan::host
