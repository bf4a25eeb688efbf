#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/foundation/shared_container.h"

namespace brellan::foundation {
namespace {

std::string passwordHome() { return getpwuid(getuid())->pw_dir; }

// Sets or unsets XDG_DATA_HOME for one test and puts the old value back.
class ScopedDataHome {
 public:
  explicit ScopedDataHome(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("XDG_DATA_HOME")) old_ = old;
    if (value) {
      setenv("XDG_DATA_HOME", value->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  ~ScopedDataHome() {
    if (old_) {
      setenv("XDG_DATA_HOME", old_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }

 private:
  std::optional<std::string> old_;
};

struct ContainerCase {
  const char* name;
  std::optional<std::string> dataHome;
  std::string identifier;
  // "HOME" stands for the password database's home.
  std::optional<std::string> expected;
};

class AppGroupContainerTest : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(AppGroupContainerTest, FollowsTheXdgRule) {
  const auto& c = GetParam();
  const ScopedDataHome dataHome(c.dataHome);
  const auto url = AppGroupContainer(c.identifier).url();
  if (!c.expected) {
    EXPECT_FALSE(url.has_value());
    return;
  }
  std::string expected = *c.expected;
  if (expected.rfind("HOME", 0) == 0) expected = passwordHome() + expected.substr(4);
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->string(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppGroupContainerTest,
    ::testing::Values(ContainerCase{"absoluteDataHome", "/data/home", "group.x", "/data/home/group.x"},
                      ContainerCase{"unsetDataHome", std::nullopt, "group.x", "HOME/.local/share/group.x"},
                      ContainerCase{"emptyDataHome", "", "group.x", "HOME/.local/share/group.x"},
                      ContainerCase{"relativeDataHome", "rel/data", "group.x", "HOME/.local/share/group.x"},
                      ContainerCase{"emptyIdentifier", "/data/home", "", std::nullopt},
                      ContainerCase{"identifierWithSlash", "/data/home", "../etc", std::nullopt},
                      ContainerCase{"dotDotIdentifier", "/data/home", "..", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppGroupContainerTest, DefaultsToTheBuildsIdentifier) {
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
