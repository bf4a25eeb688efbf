// The hostile snapshot files through the real program, as a user and the desktop meet them: `render`
// (read, lay out, draw) ends normally, and the desktop host draws its first frame and then obeys
// SIGTERM, also after the pointer has rested on the first row (its tooltip shows the row's texts). The
// rows are those of hostile_inputs.h.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "store/shared_files.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/hostile_inputs.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability {
namespace {

namespace fs = std::filesystem;

// Generous: under the sanitizers a 16 MiB file takes seconds to read and lay out.
constexpr int commandSeconds = 120;
constexpr auto firstFrameWithin = std::chrono::seconds(120);
constexpr int exitAfterTermSeconds = 30;

// A private X server for this test process, started on first use and stopped with the process.
class VirtualScreen {
 public:
  static const VirtualScreen& shared() {
    static const VirtualScreen screen;
    return screen;
  }
  // Empty when Xvfb cannot run here.
  const std::string& display() const { return display_; }
  ~VirtualScreen() {
    if (server_.pid > 0) {
      ::kill(server_.pid, SIGTERM);
      (void)finishProgram(server_, 10);
    }
  }

 private:
  VirtualScreen() {
    if (!fs::exists("/usr/bin/Xvfb")) return;
    // -displayfd 1: the server picks a free display and writes its number on its stdout.
    server_ = startProgram({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    if (const auto number = readLine(server_.output)) display_ = ":" + *number;
  }
  RunningProgram server_;
  std::string display_;
};

// Past GTK's tooltip delay (half a second), with room for a start under the sanitizers.
constexpr auto tooltipShown = std::chrono::milliseconds(1500);

// Where the first window's first row lies on the screen, from the host's debug dump; none without a row.
std::optional<std::pair<int, int>> firstRowCentre(const fs::path& dump) {
  std::ifstream in(dump);
  const nlohmann::json frames = nlohmann::json::parse(in, nullptr, false);
  if (!frames.is_object() || !frames.contains("windows") || frames["windows"].empty()) return std::nullopt;
  const nlohmann::json& window = frames["windows"][0];
  if (!window.contains("rows") || window["rows"].empty()) return std::nullopt;
  const nlohmann::json& row = window["rows"][0]["frame"];
  return std::pair{window["origin"]["x"].get<int>() + static_cast<int>(row["x"].get<double>() + row["width"].get<double>() / 2),
                   window["origin"]["y"].get<int>() + static_cast<int>(row["y"].get<double>() + row["height"].get<double>() / 2)};
}

std::string nameOf(const ::testing::TestParamInfo<HostileInput>& info) { return info.param.name; }

class HostileSnapshotThroughTheProgram : public ::testing::TestWithParam<HostileInput> {};

TEST_P(HostileSnapshotThroughTheProgram, CommandsEndNormallyAndTheHostDrawsAndStops) {
  ScratchFolder container;
  writeBytes(container / snapshotFileName, GetParam().text());
  const std::string folder = container.path().string();

  // render reads, decodes, lays out and draws; the in-process table covers the encoding that
  // timeline and snapshot add, and a 16 MiB row costs seconds per program under the sanitizers.
  const std::string image = (container / "widget.png").string();
  const ChildOutcome rendered =
      runProgram({BRELLAN_WIDGET, "render", "--container", folder, "--family", "large", "--out", image}, commandSeconds);
  EXPECT_TRUE(rendered.exited && rendered.exitCode == 0)
      << "render: exit " << rendered.exitCode << ", signal " << rendered.signal
      << (rendered.timedOut ? ", timed out" : "");

#ifndef BRELLAN_DESKTOP_HOST
  GTEST_SKIP() << "this build has no desktop host (BRELLAN_BUILD_HOST=OFF)";
#endif
  const std::string display = VirtualScreen::shared().display();
  if (display.empty()) GTEST_SKIP() << "no virtual screen (Xvfb) for the host";
  ::setenv("DISPLAY", display.c_str(), 1);
  ::setenv("GDK_BACKEND", "x11", 1);
  const fs::path dump = container / "frames.json";
  const RunningProgram host = startProgram({BRELLAN_WIDGET, "run", "--container", folder, "--family", "large",
                                            "--scheme", "light", "--debug-dump", dump.string()});
  KillGroupOnExit guard(host.pid);
  const auto deadline = std::chrono::steady_clock::now() + firstFrameWithin;
  std::error_code error;
  while (!(fs::exists(dump, error) && fs::file_size(dump, error) > 0) && std::chrono::steady_clock::now() < deadline) {
    if (::kill(host.pid, 0) != 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fs::exists(dump, error)) << "no first frame";
  // The pointer rests on the first row, so that GTK shows its tooltip: the row's texts reach it too.
  if (const auto spot = firstRowCentre(dump); spot && fs::exists("/usr/bin/xdotool")) {
    const ChildOutcome moved = runProgram({"/usr/bin/xdotool", "mousemove", std::to_string(spot->first),
                                           std::to_string(spot->second)},
                                          10);
    EXPECT_TRUE(moved.exited && moved.exitCode == 0) << "xdotool could not move the pointer";
    std::this_thread::sleep_for(tooltipShown);
  }
  ::kill(host.pid, SIGTERM);
  const ChildOutcome ended = finishProgram(host, exitAfterTermSeconds);
  guard.release();
  EXPECT_TRUE(ended.exited && ended.exitCode == 0)
      << "host: exit " << ended.exitCode << ", signal " << ended.signal << (ended.timedOut ? ", ignored SIGTERM" : "");
}

INSTANTIATE_TEST_SUITE_P(Table, HostileSnapshotThroughTheProgram, ::testing::ValuesIn(hostileSnapshots()), nameOf);

}  // namespace
}  // namespace brellan::reliability
