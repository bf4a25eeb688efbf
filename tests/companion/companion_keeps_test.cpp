// brellan-companion run as the login, the menu and ./scripts/run-widget.sh start it: one per shared
// folder, a snapshot put back when another program removed or replaced it or its folder, and `open`
// finding the one that runs.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/shared_files.h"
#include "tests/companion/copilot_fixture.h"
#include "tests/companion/snapshot_watch.h"
#include "tests/reliability/child_process.h"
#include "tests/support/program_run.h"

namespace brellan::companion {
namespace {

using namespace fixture;

// Not this test's child (`open` started it and ended): gone, or a zombie its new parent has not reaped.
bool ended(pid_t pid) {
  if (::kill(pid, 0) != 0) return true;
  const auto stat = testing::readFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  const auto close = stat->rfind(')');
  return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] == 'Z';
}

// Whether one of the process's inotify descriptors watches that folder (its inode in /proc's fdinfo):
// what tells the test that a folder made again is followed, without waiting on a clock.
bool watchedBy(pid_t pid, const std::filesystem::path& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  char inode[32];
  std::snprintf(inode, sizeof inode, " ino:%lx ", static_cast<unsigned long>(info.st_ino));
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fdinfo", error)) {
    const auto text = testing::readFile(entry.path());
    if (text && text->find(inode) != std::string::npos) return true;
  }
  return false;
}

class CompanionKeeps : public ::testing::Test {
 protected:
  // No session bus: `open` would tell the desktop it runs, and no user unit is started for it.
  void SetUp() override {
    ::setenv("XDG_STATE_HOME", (state_ / "state").c_str(), 1);
    for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"}) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    ::unsetenv("XDG_STATE_HOME");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> saved_;

  std::vector<std::string> command(const char* subcommand) const {
    return {BRELLAN_COMPANION_PROGRAM, subcommand, "--copilot-home", home_.home().string(), "--container",
            container_.string(), "--recent", "100000"};
  }

  CopilotHome home_;
  testing::TempFolder state_;
  std::filesystem::path container_ = state_ / "container";
};

TEST_F(CompanionKeeps, OneRunPerFolderAndTheSnapshotComesBack) {
  idleSession(home_, "alpha");
  SnapshotWatch watch(container_);
  const reliability::RunningProgram run = reliability::startProgram(command("run"));
  reliability::KillGroupOnExit stop(run.pid);
  const auto listsAlpha = [](const WidgetSnapshot& snapshot) { return rowIn(snapshot, "alpha") != nullptr; };
  ASSERT_TRUE(watch.waitFor(listsAlpha));

  // A second run for the same folder, and `open`, find this one and end at once with 0.
  std::vector<std::string> second = command("run");
  const testing::Outcome again = testing::runProgram(second[0], {second.begin() + 1, second.end()});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.err.find("already running"), std::string::npos) << again.err;
  std::vector<std::string> open = command("open");
  const testing::Outcome opened = testing::runProgram(open[0], {open.begin() + 1, open.end()});
  EXPECT_EQ(opened.exitCode, 0);
  EXPECT_EQ(opened.out, "Brellan is following your sessions\n");

  // Removed, then replaced by another program's file: written again each time.
  const std::filesystem::path snapshot = container_ / snapshotFileName;
  std::filesystem::remove(snapshot);
  ASSERT_TRUE(watch.waitFor(listsAlpha)) << "a removed snapshot is written again";
  testing::writeFile(container_ / "elsewhere.json", R"({"sessions":[],"savedAt":0})");
  std::filesystem::rename(container_ / "elsewhere.json", snapshot);
  ASSERT_TRUE(watch.waitFor(listsAlpha)) << "a replaced snapshot is written again";

  // The whole folder removed, twice: made again with the snapshot in it each time, long before the
  // periodic rewrite (the second time only if the folder made again is watched again).
  for (const int time : {1, 2}) {
    std::filesystem::remove_all(container_);
    for (int i = 0; i < 2000 && !std::filesystem::exists(container_); ++i) ::usleep(10000);
    ASSERT_TRUE(std::filesystem::exists(container_)) << "a removed folder is made again, time " << time;
    SnapshotWatch madeAgain(container_);
    ASSERT_TRUE(madeAgain.waitFor(listsAlpha)) << "a removed folder gets its snapshot back, time " << time;
    for (int i = 0; i < 2000 && !watchedBy(run.pid, container_); ++i) ::usleep(10000);
    ASSERT_TRUE(watchedBy(run.pid, container_)) << "a folder made again is watched again, time " << time;
  }

  ::kill(run.pid, SIGTERM);
  const reliability::ChildOutcome ended = reliability::finishProgram(run, 30);
  stop.release();
  EXPECT_TRUE(ended.exited);
  EXPECT_EQ(ended.exitCode, 0);
}

TEST_F(CompanionKeeps, OpenStartsACompanionWhenNoneRuns) {
  idleSession(home_, "alpha");
  SnapshotWatch watch(container_);
  std::vector<std::string> open = command("open");
  open.push_back("--no-unit");
  const testing::Outcome opened = testing::runProgram(open[0], {open.begin() + 1, open.end()});
  ASSERT_EQ(opened.exitCode, 0) << opened.err;
  const std::string said = "Brellan is following your sessions (brellan-companion run, pid ";
  ASSERT_EQ(opened.out.rfind(said, 0), 0u) << opened.out;
  const pid_t started = static_cast<pid_t>(std::stol(opened.out.substr(said.size())));
  reliability::KillGroupOnExit stop(started);  // its own session: its group is its pid
  EXPECT_TRUE(watch.waitFor([](const WidgetSnapshot& snapshot) { return rowIn(snapshot, "alpha") != nullptr; }));
  // It runs with the folders `open` was given, and holds the lock: a second open finds it.
  const testing::Outcome again = testing::runProgram(open[0], {open.begin() + 1, open.end()});
  EXPECT_EQ(again.out, "Brellan is following your sessions\n");
  ::kill(started, SIGTERM);
  for (int i = 0; i < 300 && !ended(started); ++i) ::usleep(10000);
  EXPECT_TRUE(ended(started)) << "the started companion ends on SIGTERM";
  stop.release();
}

}  // namespace
}  // namespace brellan::companion
