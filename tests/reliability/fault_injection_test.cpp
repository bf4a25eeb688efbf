// Every file call of a store operation, failed in turn with ENOSPC and EIO, once and from then on:
// each shared file is afterwards either byte for byte as it was or exactly what the unfailed
// operation writes, the operation's result says which, no temporary file is left behind, and a
// failed fsync is never tried again on the same file.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/widget_kind.h"
#include "model/snapshot_json.h"
#include "platform/foundation/shared_container.h"
#include "platform/widgetkit/widget_center.h"
#include "store/actions_file.h"
#include "store/shared_files.h"
#include "store/snapshot_store.h"
#include "tests/reliability/pin_press.h"
#include "tests/reliability/recording_file_calls.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability {
namespace {

// What is on disk: absent for a file that does not exist.
struct FilesState {
  std::optional<std::string> snapshot;
  std::optional<std::string> actions;
  friend bool operator==(const FilesState&, const FilesState&) = default;
};

FilesState filesIn(const std::filesystem::path& container) {
  return {readBytes(container / snapshotFileName), readBytes(container / actionsFileName)};
}

std::string show(const std::optional<std::string>& bytes) {
  if (!bytes) return "(absent)";
  return bytes->size() > 120 ? bytes->substr(0, 120) + "..." : *bytes;
}

// Every rename that puts a file in place follows a successful fsync of that file and is followed by
// an fsync of its folder (or a try to open the folder for it that failed): what makes the
// replacement survive a power cut, whatever else failed after the rename.
std::vector<std::string> durabilityViolations(const std::vector<CallRecord>& log) {
  std::vector<std::string> violations;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].call != FileCall::rename || log[i].failed) continue;
    bool synced = false;
    for (std::size_t j = 0; j < i; ++j) {
      if (log[j].call == FileCall::fsync && !log[j].failed && log[j].path == log[i].path) synced = true;
    }
    bool folderSynced = false;
    const std::string folder = std::filesystem::path(log[i].target).parent_path().string();
    for (std::size_t j = i + 1; j < log.size(); ++j) {
      if (log[j].call == FileCall::fsync && log[j].path == folder) folderSynced = true;
      if (log[j].call == FileCall::open && log[j].failed && log[j].path == folder) folderSynced = true;
    }
    if (!synced) violations.push_back("renamed without a successful fsync: " + log[i].path);
    if (!folderSynced) violations.push_back("folder not synced after renaming to " + log[i].target);
  }
  return violations;
}

const WidgetSnapshot& oldSnapshot() {
  static const WidgetSnapshot snapshot = pressSnapshot(3);
  return snapshot;
}

WidgetSnapshot newSnapshot() {
  WidgetSnapshot snapshot = pressSnapshot(4);
  snapshot.sessions[1].pinned = true;
  return snapshot;
}

void writeOldFiles(const std::filesystem::path& container) {
  writeBytes(container / snapshotFileName, encodeSnapshot(oldSnapshot()).value());
  writeBytes(container / actionsFileName, R"({"consumed":7,"togglePin":["session-01","session-02"]})");
}

std::filesystem::path inScratch(const std::filesystem::path& scratch) { return scratch; }
std::filesystem::path belowScratch(const std::filesystem::path& scratch) { return scratch / "missing" / "container"; }

// One store operation against a container set up in a scratch folder.
struct FaultOperation {
  const char* name;
  std::function<void(const std::filesystem::path& scratch)> setUp;
  std::function<std::filesystem::path(const std::filesystem::path& scratch)> container;
  // Absent for operations without a result.
  std::function<std::optional<bool>(const std::filesystem::path& container)> run;
  // The result is true exactly when the snapshot file now holds the new snapshot.
  bool resultIsSnapshotWritten = false;
};

void PrintTo(const FaultOperation& operation, std::ostream* out) { *out << operation.name; }

std::vector<FaultOperation> faultOperations() {
  auto save = [](const std::filesystem::path& folder) -> std::optional<bool> {
    return saveSnapshot(foundation::FixedContainer(folder), newSnapshot()).done();
  };
  auto press = [](const std::filesystem::path& folder) -> std::optional<bool> {
    recordPinToggle(foundation::FixedContainer(folder), "session-00");
    return std::nullopt;
  };
  auto pin = [](const std::filesystem::path& folder) -> std::optional<bool> {
    int reloads = 0;
    {
      const widgetkit::ScopedWidgetCenterListener listener([&](const std::string& kind) {
        if (kind == widgetKind) ++reloads;
      });
      pressPin(folder, "session-00");
    }
    // The press absorbs every failure and still asks for exactly one reload.
    EXPECT_EQ(reloads, 1);
    return std::nullopt;
  };
  return {
      {"WholePin", writeOldFiles, inScratch, pin},
      {"SaveOverExistingSnapshot", writeOldFiles, inScratch, save, true},
      {"SaveIntoMissingFolder", [](const std::filesystem::path&) {}, belowScratch, save, true},
      {"AppendToExistingActions", writeOldFiles, inScratch, press},
      {"FirstAppend", [](const std::filesystem::path&) {}, inScratch, press},
  };
}

struct Pass {
  bool always;
  int error;
  const char* name;
};
constexpr Pass passes[] = {
    {false, ENOSPC, "ENOSPC once"}, {true, ENOSPC, "ENOSPC always"}, {false, EIO, "EIO once"}, {true, EIO, "EIO always"}};

class FaultInjection : public ::testing::TestWithParam<FaultOperation> {};

TEST_P(FaultInjection, EveryFailedCallLeavesEachFileWholeAndNoTemporary) {
  const FaultOperation& operation = GetParam();

  // The unfailed run tells how many calls there are and what the files hold afterwards.
  FilesState before;
  FilesState after;
  long calls = 0;
  {
    ScratchFolder scratch;
    operation.setUp(scratch.path());
    before = filesIn(operation.container(scratch.path()));
    RecordingFileCalls recording;
    const std::optional<bool> result = operation.run(operation.container(scratch.path()));
    calls = recording.failableCalls();
    after = filesIn(operation.container(scratch.path()));
    ASSERT_NE(before, after) << "the operation must change something for the test to mean anything";
    if (result) {
      ASSERT_TRUE(*result);
    }
    EXPECT_EQ(durabilityViolations(recording.log()), std::vector<std::string>{});
    EXPECT_EQ(strayNames(operation.container(scratch.path())), std::set<std::string>{});
  }
  ASSERT_GT(calls, 0);

  long cases = 0;
  long unchanged = 0;
  for (const Pass& pass : passes) {
    for (long k = 1; k <= calls; ++k) {
      SCOPED_TRACE(std::string(pass.name) + " from call " + std::to_string(k) + " of " + std::to_string(calls));
      ScratchFolder scratch;
      operation.setUp(scratch.path());
      const auto container = operation.container(scratch.path());
      std::optional<bool> result;
      std::vector<CallRecord> log;
      {
        RecordingFileCalls recording({k, pass.always, pass.error});
        result = operation.run(container);
        log = recording.log();
        ASSERT_GE(recording.injectedFaults(), 1);
      }
      const FilesState now = filesIn(container);
      EXPECT_TRUE(now.snapshot == before.snapshot || now.snapshot == after.snapshot)
          << "snapshot file is neither the old nor the new one: " << show(now.snapshot);
      EXPECT_TRUE(now.actions == before.actions || now.actions == after.actions)
          << "actions file is neither the old nor the new one: " << show(now.actions);
      if (result && operation.resultIsSnapshotWritten) {
        EXPECT_EQ(*result, now.snapshot == after.snapshot) << "the result does not say what happened";
      }
      EXPECT_EQ(strayNames(container), std::set<std::string>{});
      EXPECT_EQ(fsyncRetryViolations(log), std::vector<std::string>{});
      EXPECT_EQ(durabilityViolations(log), std::vector<std::string>{});
      ++cases;
      if (now == before) ++unchanged;
    }
  }
  std::printf("[figure] fault_injection.%s calls=%ld cases=%ld unchanged=%ld replaced=%ld\n", operation.name,
              calls, cases, unchanged, cases - unchanged);
}

INSTANTIATE_TEST_SUITE_P(StoreOperations, FaultInjection, ::testing::ValuesIn(faultOperations()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan::reliability
