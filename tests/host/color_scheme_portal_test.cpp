#include "host/logic/color_scheme_portal.h"
#include "host/logic/color_scheme_fallback.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "tests/support/main_loop.h"

namespace brellan::host {
namespace {

using brellan::testing::runMainLoopUntil;

// A settings portal of our own on a private session bus: it answers Read with `value` and can send
// SettingChanged, as xdg-desktop-portal does.
constexpr const char* portalXML = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>)";

struct FakePortal {
  std::uint32_t value = 0;
  // When false, a Read fails with NotFound even for the right namespace and key.
  bool hasSetting = true;
  // A reference the fixture owns; null means that no portal is up, which TearDown relies on.
  GDBusConnection* bus = nullptr;
};

// GDBus calls this for method calls on the exported object, with the FakePortal given at
// registration as `data`. The fields are looked up on each call, so a test may change them after
// startPortal.
void handleMethod(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                  GDBusMethodInvocation* invocation, gpointer data) {
  auto* portal = static_cast<FakePortal*>(data);
  const gchar* space = nullptr;
  const gchar* key = nullptr;
  // The "&s" format borrows the strings from `parameters`: they need no freeing and are valid only
  // as long as it is.
  g_variant_get(parameters, "(&s&s)", &space, &key);
  // An invocation must be answered exactly once, so the error branch returns before the value is
  // sent.
  if (g_strcmp0(method, "Read") != 0 || g_strcmp0(space, "org.freedesktop.appearance") != 0 ||
      g_strcmp0(key, "color-scheme") != 0 || !portal->hasSetting) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such setting");
    return;
  }
  // Read's answer wraps the value in a second variant, as the portal does.
  g_dbus_method_invocation_return_value(invocation,
                                        g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(portal->value))));
}

class ColorSchemePortalTest : public ::testing::Test {
 protected:
  // g_test_dbus_up also points the session bus address of this process at the private daemon, so
  // G_BUS_TYPE_SESSION never reaches the user's real bus in these tests.
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
  }
  // The order matters: unregistering needs the connection alive, and the fixture's reference must
  // go before g_test_dbus_down, which waits for the shared session connection to be finalised. The
  // guards skip what was never started or what a test has already taken down.
  void TearDown() override {
    if (registration_ != 0) g_dbus_connection_unregister_object(portal_.bus, registration_);
    if (portal_.bus != nullptr) g_object_unref(portal_.bus);
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

  // Exports the object first and claims the name second, so whoever finds the name on the bus
  // finds the object too.
  void startPortal() {
    portal_.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(portal_.bus, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(portalXML, nullptr);
    // The two null entries are the property getter and setter; the interface declares no
    // properties.
    static const GDBusInterfaceVTable vtable{handleMethod, nullptr, nullptr, {}};
    // `&portal_` is passed without a free function, so the fixture keeps ownership. The
    // registration holds its own reference to the interface description, which lets the node be
    // released just below.
    registration_ = g_dbus_connection_register_object(portal_.bus, "/org/freedesktop/portal/desktop", node->interfaces[0],
                                                      &vtable, &portal_, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    // The bus daemon answers this call, not this process, so waiting for it synchronously works
    // without the main loop.
    GVariant* reply = g_dbus_connection_call_sync(portal_.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
  }

  // `value` may be a fresh floating variant: g_variant_new takes it over, so callers release
  // nothing. The flush pushes the signal out before returning.
  void sendChange(const char* space, const char* key, GVariant* value) {
    g_dbus_connection_emit_signal(portal_.bus, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                  "SettingChanged", g_variant_new("(ssv)", space, key, value), nullptr);
    g_dbus_connection_flush_sync(portal_.bus, nullptr, nullptr);
  }

  GTestDBus* bus_ = nullptr;
  FakePortal portal_;
  // 0 stands for "nothing registered", as GDBus hands out only nonzero ids.
  guint registration_ = 0;
};

TEST(ColorSchemePortal, OnlyOneMeansDark) {
  EXPECT_EQ(colorSchemeFromPortalValue(0), ui::ColorScheme::light);
  EXPECT_EQ(colorSchemeFromPortalValue(1), ui::ColorScheme::dark);
  EXPECT_EQ(colorSchemeFromPortalValue(2), ui::ColorScheme::light);
  EXPECT_EQ(colorSchemeFromPortalValue(7), ui::ColorScheme::light);
}

TEST(ColorSchemeFallback, GnomeSettingThenGtkSettings) {
  EXPECT_EQ(colorSchemeFromGnomeSetting("prefer-dark"), ui::ColorScheme::dark);
  EXPECT_EQ(colorSchemeFromGnomeSetting("prefer-light"), ui::ColorScheme::light);
  // No answer, rather than light, leaves the decision to the GTK settings.
  for (const char* undecided : {"default", "", "prefer-purple"}) {
    EXPECT_EQ(colorSchemeFromGnomeSetting(undecided), std::nullopt) << undecided;
  }
  struct GtkCase {
    bool preferDark;
    const char* theme;
    ui::ColorScheme expected;
  };
  // Only a "-dark" ending counts, in either case: "Arc-Dark" is dark, "Darkness" is not. "-dar" is
  // one character shorter than the ending, so it guards the length check. The last row shows
  // preferDark winning over a light theme's name.
  for (const GtkCase& c : {GtkCase{false, "Adwaita", ui::ColorScheme::light}, GtkCase{false, "Adwaita-dark", ui::ColorScheme::dark},
                           GtkCase{false, "Arc-Dark", ui::ColorScheme::dark}, GtkCase{false, "Darkness", ui::ColorScheme::light},
                           GtkCase{false, "-dar", ui::ColorScheme::light}, GtkCase{false, "", ui::ColorScheme::light},
                           GtkCase{true, "Adwaita", ui::ColorScheme::dark}}) {
    EXPECT_EQ(colorSchemeFromGtkSettings(c.preferDark, c.theme), c.expected) << c.theme << " " << c.preferDark;
  }
}

TEST_F(ColorSchemePortalTest, ReadsThePreferenceAtStartAndFollowsItsChanges) {
  startPortal();
  portal_.value = 1;
  std::vector<ui::ColorScheme> seen;
  ColorSchemePortal follower([&](ui::ColorScheme scheme) { seen.push_back(scheme); });
  ASSERT_TRUE(runMainLoopUntil([&] { return seen.size() == 1; }));
  EXPECT_EQ(seen[0], ui::ColorScheme::dark);

  // Other settings and other namespaces are not the colour scheme.
  sendChange("org.freedesktop.appearance", "accent-color", g_variant_new("(ddd)", 1.0, 0.0, 0.0));
  // The right key under the wrong namespace. Signals from one connection arrive in order, so this
  // one has gone by when the change sent after it is seen.
  sendChange("org.gnome.desktop.interface", "color-scheme", g_variant_new_uint32(0));
  sendChange("org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(2));
  ASSERT_TRUE(runMainLoopUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen[1], ui::ColorScheme::light);

  sendChange("org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(1));
  ASSERT_TRUE(runMainLoopUntil([&] { return seen.size() == 3; }));
  EXPECT_EQ(seen[2], ui::ColorScheme::dark);
}

// Where the portal has no such setting, or no portal answers at all, the follower says so (once) and
// reports no scheme: the host then asks GSettings and GTK.
TEST_F(ColorSchemePortalTest, SaysWhenThereIsNoPreferenceToFollow) {
  // The first round has a portal that refuses the setting, the second has no owner of the portal's
  // name at all.
  for (const bool portalRuns : {true, false}) {
    if (portalRuns) {
      startPortal();
      portal_.hasSetting = false;
    }
    int unavailable = 0;
    std::vector<ui::ColorScheme> seen;
    ColorSchemePortal follower([&](ui::ColorScheme scheme) { seen.push_back(scheme); }, [&] { ++unavailable; });
    ASSERT_TRUE(runMainLoopUntil([&] { return unavailable > 0; })) << "portal running: " << portalRuns;
    EXPECT_EQ(unavailable, 1);
    EXPECT_TRUE(seen.empty());
    if (portalRuns) {
      // Takes the portal down by hand so that the second round finds none. Clearing both fields
      // keeps TearDown from releasing them a second time.
      g_dbus_connection_unregister_object(portal_.bus, registration_);
      registration_ = 0;
      g_object_unref(portal_.bus);
      portal_.bus = nullptr;
    }
  }
}

}  // namespace
}  // namespace brellan::host
