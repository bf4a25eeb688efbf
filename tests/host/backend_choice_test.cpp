// Which display backend the widget's windows open through, and the settings key that chooses it.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/logic/backend_choice.h"
#include "host/logic/settings_file.h"
#include "tests/support/temp_folder.h"

namespace brellan::host {
namespace {

// One row of the table. `layerShell` is the answer the compositor would give, set even in rows
// where it must not be asked; `backend` is empty where the decision names none.
struct BackendCase {
  const char* name;
  BackendChoice choice;
  DisplayEnvironment environment;
  bool layerShell;
  std::optional<std::string> backend;
  bool saysWhy;
  bool asksTheCompositor;
};

class Backend : public ::testing::TestWithParam<BackendCase> {};

TEST_P(Backend, OpensThroughXwaylandOnlyWhereGnomeHasNoLayerShell) {
  const BackendCase& c = GetParam();
  bool asked = false;
  // Stands in for the question to the compositor and notes that it was put, so the test can check
  // the call as well as the result.
  const BackendDecision decision = decideBackend(c.choice, c.environment, [&] {
    asked = true;
    return c.layerShell;
  });
  EXPECT_EQ(decision.backend, c.backend);
  // The line explains only a fallback the widget chose by itself. In the askedForX11 row the
  // backend is also "x11", but nothing is said.
  EXPECT_EQ(decision.line.has_value(), c.saysWhy);
  if (decision.line) {
    EXPECT_EQ(decision.line->find('\n'), std::string::npos);
    EXPECT_NE(decision.line->find("--backend wayland"), std::string::npos) << "names the way out";
    EXPECT_NE(decision.line->find(c.environment.x11Display), std::string::npos);
  }
  EXPECT_EQ(asked, c.asksTheCompositor) << "the compositor is asked only when its answer decides";
}

const DisplayEnvironment gnomeWayland{"wayland-0", ":0", "GNOME", ""};
// The desktop name can be a list separated by colons, so GNOME must be found in second place too.
const DisplayEnvironment ubuntuWayland{"wayland-0", ":1", "ubuntu:GNOME", ""};
const DisplayEnvironment gnomeWithoutXwayland{"wayland-0", "", "GNOME", ""};
const DisplayEnvironment gnomeUsersGdkBackend{"wayland-0", ":0", "GNOME", "wayland"};
const DisplayEnvironment sway{"wayland-1", ":0", "sway", ""};
const DisplayEnvironment gnomeOnX11{"", ":0", "GNOME", ""};

// Only the first three rows get as far as the question. gnomeWayland and
// gnomeWithLayerShellStaysOnWayland differ in nothing but the answer: false gives "x11", true
// leaves the backend unnamed. In the other rows an explicit choice or the environment settles it
// first. The names become part of the test names, where gtest takes no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Table, Backend,
    ::testing::Values(BackendCase{"gnomeWayland", BackendChoice::automatic, gnomeWayland, false, "x11", true, true},
                      BackendCase{"ubuntuNamesGnomeSecond", BackendChoice::automatic, ubuntuWayland, false, "x11", true,
                                  true},
                      BackendCase{"gnomeWithLayerShellStaysOnWayland", BackendChoice::automatic, gnomeWayland, true,
                                  std::nullopt, false, true},
                      BackendCase{"noXwayland", BackendChoice::automatic, gnomeWithoutXwayland, false, std::nullopt,
                                  false, false},
                      BackendCase{"theUsersGdkBackendWins", BackendChoice::automatic, gnomeUsersGdkBackend, false,
                                  std::nullopt, false, false},
                      BackendCase{"otherDesktops", BackendChoice::automatic, sway, false, std::nullopt, false, false},
                      BackendCase{"x11Session", BackendChoice::automatic, gnomeOnX11, false, std::nullopt, false, false},
                      BackendCase{"optedOut", BackendChoice::wayland, gnomeWayland, false, "wayland", false, false},
                      BackendCase{"askedForX11", BackendChoice::x11, sway, true, "x11", false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// gtest registers the table above as Table/Backend, so this plain test can use the suite name
// Backend beside it.
TEST(Backend, TheSettingsFileChoosesItAndABadValueIsReported) {
  brellan::testing::TempFolder folder;
  const auto path = folder.path() / "settings.ini";
  brellan::testing::writeFile(path, "[widget]\nbackend=wayland\n");
  const SettingsFileResult chosen = readSettingsFile(path.string());
  EXPECT_EQ(chosen.settings.backend, BackendChoice::wayland);
  EXPECT_TRUE(chosen.problems.empty()) << describeProblems(chosen).value_or("");
  brellan::testing::writeFile(path, "[widget]\nbackend=mir\n");
  const SettingsFileResult bad = readSettingsFile(path.string());
  // A bad value leaves the setting empty, as if the key were not given, so it cannot pass for a
  // choice; the problem list alone tells the difference.
  EXPECT_FALSE(bad.settings.backend.has_value());
  // An assertion that ends the test, because the next line indexes the first problem.
  ASSERT_EQ(bad.problems.size(), 1u);
  EXPECT_EQ(bad.problems[0], (SettingsProblem{SettingsProblem::Reason::badValue, "widget", "backend", "mir", 0}));
  EXPECT_NE(describeProblems(bad)->find("backend \"mir\" is not auto, x11 or wayland"), std::string::npos);
}

}  // namespace
}  // namespace brellan::host
