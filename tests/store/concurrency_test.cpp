// Presses from several processes and threads at once: none may be lost.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "model/snapshot_json.h"
#include "store/actions_file.h"
#include "store/snapshot_store.h"
#include "tests/support/temp_folder.h"

namespace brellan {
namespace {

using brellan::testing::folderEntries;
using brellan::testing::TempFolder;

// The number of workers is the product of the two counts: 4 and 4 give 16 workers, 1 and 8 give 8.
struct Spread {
  const char* name;
  int processes;
  int threadsPerProcess;
  // GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw
  // bytes of the struct.
  friend void PrintTo(const Spread& spread, std::ostream* out) { *out << spread.name; }
};

// Runs work(worker) on processes × threads workers at once; true when every child exited cleanly.
bool runEverywhere(const Spread& spread, const std::function<void(int worker)>& work) {
  const auto runThreads = [&](int process) {
    std::vector<std::thread> threads;
    for (int t = 0; t < spread.threadsPerProcess; ++t) {
      // The number is unique across processes: thread 3 of process 2, with 4 threads each, is
      // worker 11. The loop variable t is captured by value because it changes while the threads
      // run; the references stay valid because all threads are joined before the lambda returns.
      threads.emplace_back([&, t] { work(process * spread.threadsPerProcess + t); });
    }
    for (auto& thread : threads) thread.join();
  };
  if (spread.processes == 1) {
    runThreads(0);
    return true;
  }
  std::vector<pid_t> children;
  for (int p = 0; p < spread.processes; ++p) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
      runThreads(p);
      // Leaves without running destructors or exit handlers. A normal return would carry the child
      // on into the test body, where its copy of TempFolder would remove the folder the other
      // processes still use.
      _exit(0);
    }
    children.push_back(child);
  }
  bool clean = true;
  for (const pid_t child : children) {
    int status = 0;
    waitpid(child, &status, 0);
    // The wait stands outside this condition, so every child is reaped even after one has failed.
    // A child killed by a signal also counts as unclean.
    clean = clean && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return clean;
}

class ConcurrencyTest : public ::testing::TestWithParam<Spread> {};

TEST_P(ConcurrencyTest, EveryRecordedPressIsInTheActionsFileExactlyOnce) {
  TempFolder temp;
  const foundation::FixedContainer container(temp.path());
  constexpr int idsPerWorker = 100;
  ASSERT_TRUE(runEverywhere(GetParam(), [&](int worker) {
    // The result is not looked at here; a press that was dropped shows up later as a missing id.
    // Ids such as "3-7" name the worker and its press, so 16 workers make 1600 different ones.
    for (int i = 0; i < idsPerWorker; ++i) recordPinToggle(container, std::to_string(worker) + "-" + std::to_string(i));
  }));

  std::vector<std::string> expected;
  const int workers = GetParam().processes * GetParam().threadsPerProcess;
  for (int w = 0; w < workers; ++w) {
    for (int i = 0; i < idsPerWorker; ++i) expected.push_back(std::to_string(w) + "-" + std::to_string(i));
  }
  const auto file = brellan::testing::readFile(temp / "widget-actions.json");
  ASSERT_TRUE(file.has_value());
  auto recorded = nlohmann::json::parse(*file)["togglePin"].get<std::vector<std::string>>();
  EXPECT_EQ(recorded.size(), expected.size());
  // The order between workers is not fixed, so both lists are sorted. Sorting keeps duplicates, so
  // a press written twice still shows.
  std::sort(recorded.begin(), recorded.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(recorded, expected);
  EXPECT_EQ(folderEntries(temp.path()), (std::vector<std::string>{"widget-actions.json", "widget-files.lock"}));
}

TEST_P(ConcurrencyTest, AnEvenNumberOfTogglesGivesBackEveryStartingPin) {
  TempFolder temp;
  const foundation::FixedContainer container(temp.path());
  WidgetSnapshot start;
  start.savedAt = foundation::Date{7};
  for (int i = 0; i < 8; ++i) {
    WidgetSnapshot::Session session;
    session.id = "s" + std::to_string(i);
    // Set on every session, to true or false, because a toggled value is never absent again and
    // would not equal an absent start.
    session.pinned = i % 2 == 0;
    session.extra = UnknownMembers::fromObject({{"companion", i}});
    start.sessions.push_back(session);
  }
  ASSERT_TRUE(saveSnapshot(container, start));

  constexpr int togglesPerWorker = 2;  // each worker toggles every session twice
  ASSERT_TRUE(runEverywhere(GetParam(), [&](int worker) {
    for (int round = 0; round < togglesPerWorker; ++round) {
      for (std::size_t i = 0; i < start.sessions.size(); ++i) {
        // Each worker starts at another session, worker 3 with 3, 4 and so on round to 2, so
        // different sessions of the one file are changed at the same time.
        const std::size_t index = (i + static_cast<std::size_t>(worker)) % start.sessions.size();
        updateSnapshot(container, [index](WidgetSnapshot& s) {
          // Flips the value handed to the callback, not one read earlier. With 16 workers each
          // session is flipped 32 times, so a single lost update leaves its pin reversed.
          s.sessions[index].pinned = !s.sessions[index].pinned.value_or(false);
          return true;
        });
      }
    }
  }));

  const auto end = loadSnapshot(container);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(*end, start);
  // Equality of snapshots leaves out unknown members, so they are compared separately.
  for (std::size_t i = 0; i < start.sessions.size(); ++i) EXPECT_EQ(end->sessions[i].extra, start.sessions[i].extra);
}

INSTANTIATE_TEST_SUITE_P(Spreads, ConcurrencyTest,
                         ::testing::Values(Spread{"fourProcessesOfFourThreads", 4, 4}, Spread{"eightThreads", 1, 8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan
