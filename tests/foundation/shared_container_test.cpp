/*
 * Checks how a container's folder is derived from XDG_DATA_HOME, HOME, the password database and
 * an identifier. Scoped objects change the environment for one test and restore it afterwards, so
 * the tests do not affect one another. A table holds the combinations, and its expected paths show
 * which source supplied the home folder.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/foundation/shared_container.h"

namespace brellan::foundation {
namespace {

// Asks the password database directly, so the value does not depend on the HOME that a test has
// set.
std::string passwordHome() { return getpwuid(getuid())->pw_dir; }

// Sets or unsets an environment variable for one test and puts the old value back.
class ScopedVariable {
 public:
  // The old value is copied into a string before the change, because setenv may invalidate the
  // pointer getenv returned. The name is kept as a pointer and must outlive the object, as the
  // string literals used here do.
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedVariable() { set(old_); }

 private:
  // No value and an empty value are different states: nullopt removes the variable, while ""
  // leaves it set but empty. The table tests both.
  void set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

class ScopedDataHome : public ScopedVariable {
 public:
  explicit ScopedDataHome(const std::optional<std::string>& value) : ScopedVariable("XDG_DATA_HOME", value) {}
};

// A $HOME the password database does not know, so that a result tells where it came from.
const std::string environmentHome = "/home-from-environment";

// One environment and identifier with the folder they should give. An expected nullopt means that
// the identifier must be refused.
struct ContainerCase {
  const char* name;
  std::optional<std::string> dataHome;
  std::string identifier;
  // "HOME" stands for the password database's home.
  std::optional<std::string> expected;
  // Last and defaulted, so that rows which are not about HOME can leave it out.
  std::optional<std::string> home = environmentHome;
};

class AppGroupContainerTest : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(AppGroupContainerTest, FollowsTheXdgRule) {
  const auto& c = GetParam();
  // Both variables are set before url() is called and stay in force until the test returns,
  // including on the early return below.
  const ScopedDataHome dataHome(c.dataHome);
  const ScopedVariable home("HOME", c.home);
  const auto url = AppGroupContainer(c.identifier).url();
  if (!c.expected) {
    EXPECT_FALSE(url.has_value());
    return;
  }
  std::string expected = *c.expected;
  // The prefix is swapped for the real home: "HOME/.local/share/group.x" becomes the password home
  // followed by "/.local/share/group.x". Paths under environmentHome start with a slash and are
  // left as they are.
  if (expected.rfind("HOME", 0) == 0) expected = passwordHome() + expected.substr(4);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->string(), expected);
}

// An unset, empty or relative data home falls back to .local/share under HOME, and an unset, empty
// or relative HOME falls back to the password database. Identifiers that are empty, contain a
// slash or are ".." give no folder, even with a usable data home.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppGroupContainerTest,
    ::testing::Values(ContainerCase{"absoluteDataHome", "/data/home", "group.x", "/data/home/group.x"},
                      ContainerCase{"unsetDataHome", std::nullopt, "group.x", environmentHome + "/.local/share/group.x"},
                      ContainerCase{"emptyDataHome", "", "group.x", environmentHome + "/.local/share/group.x"},
                      ContainerCase{"relativeDataHome", "rel/data", "group.x", environmentHome + "/.local/share/group.x"},
                      ContainerCase{"unsetHome", std::nullopt, "group.x", "HOME/.local/share/group.x", std::nullopt},
                      ContainerCase{"emptyHome", std::nullopt, "group.x", "HOME/.local/share/group.x", ""},
                      ContainerCase{"relativeHome", std::nullopt, "group.x", "HOME/.local/share/group.x", "rel/home"},
                      ContainerCase{"emptyIdentifier", "/data/home", "", std::nullopt},
                      ContainerCase{"identifierWithSlash", "/data/home", "../etc", std::nullopt},
                      ContainerCase{"dotDotIdentifier", "/data/home", "..", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppGroupContainerTest, DefaultsToTheBuildsIdentifier) {
  // A fixed data home leaves the identifier as the one part of the path that the default
  // constructor decides.
  const ScopedDataHome dataHome(std::string("/data/home"));
  ASSERT_FALSE(defaultAppGroupIdentifier().empty());
  EXPECT_EQ(AppGroupContainer().url(), std::filesystem::path("/data/home") / defaultAppGroupIdentifier());
}

TEST(OverrideContainersTest, ResolveNothing) {
  EXPECT_EQ(FixedContainer("/some/where").url(), std::filesystem::path("/some/where"));
  EXPECT_FALSE(UnavailableContainer().url().has_value());
}

}  // namespace
}  // namespace brellan::foundation
