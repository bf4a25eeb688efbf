// Real resource errors, each made in a child process so that the test runner keeps its limits and
// mounts: a file size limit, a read-only mount, a folder that refuses new entries, a full file
// system, a container that is a file and targets that are folders. Every write of the widget (a
// save, an append, a whole pin press) fails cleanly: the save reports false, what was on disk is exactly as it was, no temporary file
// is left, and the failure really came from the condition (its errno is seen at the seam).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "model/snapshot_json.h"
#include "platform/foundation/shared_container.h"
#include "store/actions_file.h"
#include "store/shared_files.h"
#include "store/snapshot_store.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/pin_press.h"
#include "tests/reliability/recording_file_calls.h"
#include "tests/reliability/scratch_container.h"
#include "tests/support/program_run.h"

namespace brellan::reliability {
namespace {

namespace fs = std::filesystem;

struct Layout {
  fs::path container;
  std::vector<fs::path> mustSurvive;
};

// Set up inside the child. `skip` says why the condition cannot be made here.
struct Condition {
  std::string skip;
  FileCall failingCall = FileCall::open;
  int error = 0;
};

struct ResourceCase {
  const char* name;
  std::function<std::string(const fs::path& folder)> prepareFolder;  // before the files; returns a skip reason
  std::function<Layout(const fs::path& folder)> layOut;
  std::function<Condition(const fs::path& folder)> impose;
  std::function<void(const fs::path& folder)> lift;
  bool oldSnapshotStillLoads;
};

void PrintTo(const ResourceCase& row, std::ostream* out) { *out << row.name; }

const WidgetSnapshot& oldSnapshot() {
  static const WidgetSnapshot snapshot = pressSnapshot(3);
  return snapshot;
}

// The usual container: both files and the lock file. The actions file is long enough that its
// rewrite passes the small file size limit below.
Layout standardLayout(const fs::path& folder) {
  writeBytes(folder / snapshotFileName, encodeSnapshot(oldSnapshot()).value());
  writeBytes(folder / actionsFileName, R"({"consumed":7,"togglePin":["session-01","session-02"]})");
  writeBytes(folder / lockFileName, "");
  return {folder, {folder / snapshotFileName, folder / actionsFileName}};
}

std::string nothingToPrepare(const fs::path&) { return {}; }
void nothingToLift(const fs::path&) {}

// A mount namespace of the child's own, so that its mounts vanish with it.
std::string privateMounts() {
  if (::unshare(CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + std::strerror(errno);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("cannot make mounts private: ") + std::strerror(errno);
  }
  return {};
}

// SIGXFSZ keeps its default here: the program must ignore it itself (writeUnderCondition).
Condition fileSizeLimit(const fs::path&) {
  const rlimit limit{64, 64};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return {std::string("setrlimit: ") + std::strerror(errno)};
  return {{}, FileCall::write, EFBIG};
}

Condition readOnlyMount(const fs::path& folder) {
  if (std::string why = privateMounts(); !why.empty()) return {why};
  if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
      ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
    return {std::string("cannot remount read-only: ") + std::strerror(errno)};
  }
  return {{}, FileCall::open, EROFS};
}

// Root ignores mode bits, so as root the folder is made immutable, which binds root too.
Condition refuseNewEntries(const fs::path& folder) {
  if (::geteuid() != 0) {
    ::chmod(folder.c_str(), 0500);
    return {{}, FileCall::open, EACCES};
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    if (fd >= 0) ::close(fd);
    return {std::string("no file attributes here: ") + std::strerror(errno)};
  }
  flags |= FS_IMMUTABLE_FL;
  const bool set = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  const int error = errno;
  ::close(fd);
  if (!set) return {std::string("cannot make the folder immutable: ") + std::strerror(error)};
  return {{}, FileCall::open, EPERM};
}

void allowNewEntries(const fs::path& folder) {
  if (::geteuid() != 0) {
    ::chmod(folder.c_str(), 0700);
    return;
  }
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) ::close(fd);
}

std::string smallFileSystem(const fs::path& folder) {
  if (std::string why = privateMounts(); !why.empty()) return why;
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0) {
    return std::string("cannot mount a small tmpfs: ") + std::strerror(errno);
  }
  return {};
}

// Fills what space is left, so that the next write gets ENOSPC.
Condition fillFileSystem(const fs::path& folder) {
  const int fd = ::open((folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return {std::string("cannot create the filler: ") + std::strerror(errno)};
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  const std::string tail(1, 'x');
  while (::write(fd, tail.data(), 1) > 0) {
  }
  ::close(fd);
  return {{}, FileCall::write, ENOSPC};
}

Layout containerIsAFile(const fs::path& folder) {
  writeBytes(folder / "container", "not a folder");
  return {folder / "container", {folder / "container"}};
}

Layout targetsAreFolders(const fs::path& folder) {
  for (const char* name : {snapshotFileName, actionsFileName}) {
    fs::create_directory(folder / name);
    writeBytes(folder / name / "inside", "kept");
  }
  return {folder, {folder / snapshotFileName, folder / actionsFileName}};
}

Condition expectENOTDIR(const fs::path&) { return {{}, FileCall::open, ENOTDIR}; }
Condition expectEISDIR(const fs::path&) { return {{}, FileCall::rename, EISDIR}; }

const ResourceCase resourceCases[] = {
    {"FileSizeLimit", nothingToPrepare, standardLayout, fileSizeLimit, nothingToLift, true},
    {"ReadOnlyMount", nothingToPrepare, standardLayout, readOnlyMount, nothingToLift, true},
    {"FolderRefusesNewEntries", nothingToPrepare, standardLayout, refuseNewEntries, allowNewEntries, true},
    {"FullFileSystem", smallFileSystem, standardLayout, fillFileSystem, nothingToLift, true},
    {"ContainerIsAFile", nothingToPrepare, containerIsAFile, expectENOTDIR, nothingToLift, false},
    {"TargetsAreFolders", nothingToPrepare, targetsAreFolders, expectEISDIR, nothingToLift, false},
};

// The widget's writes under the condition; each broken promise is one line of the report.
void writeUnderCondition(const ResourceCase& row, const Layout& layout, const Condition& condition,
                         std::string& report) {
  std::vector<std::string> before;
  for (const fs::path& path : layout.mustSurvive) before.push_back(fingerprint(path));
  const foundation::FixedContainer container(layout.container);

  // The real program first, with the signals as a shell leaves them: the press fails, is told in
  // a line, and exit status 1 says nothing was recorded.
  const testing::Outcome program =
      testing::runProgram(BRELLAN_WIDGET, {"pin", "--container", layout.container.string(), "session-01"});
  if (program.exitCode != 1) report += "brellan-widget pin exited " + std::to_string(program.exitCode) + "\n";
  if (program.err.find("the press was not recorded") == std::string::npos) {
    report += "brellan-widget pin did not say the press was dropped: " + program.err + "\n";
  }
  // This test process is no program of the project and has not ignored the signal on its own.
  ::signal(SIGXFSZ, SIG_IGN);

  std::vector<CallRecord> log;
  {
    RecordingFileCalls recording;
    WidgetSnapshot changed = oldSnapshot();
    changed.sessions[0].pinned = true;
    if (saveSnapshot(container, changed)) report += "saveSnapshot reported success\n";
    recordPinToggle(container, "session-00");
    pressPin(layout.container, "session-01");
    const auto loaded = loadSnapshot(container);
    if (row.oldSnapshotStillLoads && loaded != oldSnapshot()) report += "the old snapshot no longer loads\n";
    if (!row.oldSnapshotStillLoads && loaded) report += "a snapshot loaded from nothing\n";
    log = recording.log();
  }
  row.lift(layout.container);

  for (std::size_t i = 0; i < layout.mustSurvive.size(); ++i) {
    const std::string now = fingerprint(layout.mustSurvive[i]);
    if (now != before[i]) report += layout.mustSurvive[i].filename().string() + " changed: " + now + "\n";
  }
  for (const std::string& stray : strayNames(layout.container)) {
    if (stray != "filler") report += "left behind: " + stray + "\n";
  }
  if (!failedWith(log, condition.failingCall, condition.error)) {
    report += std::string("no ") + fileCallName(condition.failingCall) + " failed with " +
              std::strerror(condition.error) + ": the condition was not what failed the writes\n";
  }
}

class ResourceErrors : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(ResourceErrors, WritesFailCleanlyAndTheOldFilesSurvive) {
  const ResourceCase& row = GetParam();
  ScratchFolder scratch;
  const ChildOutcome outcome = runInChild([&](std::string& report) {
    if (std::string why = row.prepareFolder(scratch.path()); !why.empty()) {
      report = why;
      return skipExitCode;
    }
    const Layout layout = row.layOut(scratch.path());
    const Condition condition = row.impose(layout.container);
    if (!condition.skip.empty()) {
      report = condition.skip;
      return skipExitCode;
    }
    writeUnderCondition(row, layout, condition, report);
    return 0;
  });
  // The child lifts its condition itself; this covers a child that died before it could.
  row.lift(scratch.path());
  if (outcome.exited && outcome.exitCode == skipExitCode) GTEST_SKIP() << outcome.output;
  ASSERT_TRUE(outcome.exited) << "the child crashed or hung, signal " << outcome.signal;
  EXPECT_EQ(outcome.exitCode, 0);
  EXPECT_EQ(outcome.output, "");
  std::printf("[figure] resource_errors.%s passed=%d\n", row.name, outcome.output.empty() ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Conditions, ResourceErrors, ::testing::ValuesIn(resourceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan::reliability
