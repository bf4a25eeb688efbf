// `bar --format json`, the feed a desktop shell's indicator reads, and `bar --follow` ending when its
// reader goes away.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/cli/bar_feed.h"
#include "host/cli/output_hangup.h"
#include "tests/support/main_loop.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"

namespace brellan::host {
namespace {

using json = nlohmann::json;

// A fixed present from which every time below is counted back, so that texts such as "1 min. ago"
// come out the same on each run.
constexpr double now = 800'000'000;

// `ago` is in seconds before `now`. The activity is filled in only for a working session and
// depends on the status, which therefore has to be set first.
WidgetSnapshot::Session session(std::string id, std::string title, std::string status, double ago) {
  WidgetSnapshot::Session made;
  made.id = std::move(id);
  made.title = std::move(title);
  made.repo = "web-app";
  made.status = SessionStatus::fromKeyword(std::move(status));
  made.activity = made.status == SessionStatus::working ? "Editing files" : "";
  made.updatedAt = foundation::Date{now - ago};
  return made;
}

// Saved ten seconds ago counts as fresh. The table uses the age to reach other states: 1501
// seconds with a session is stale, and 1e9 with none is not running.
WidgetSnapshot snapshotOf(std::vector<WidgetSnapshot::Session> sessions, double savedAgo = 10) {
  WidgetSnapshot snapshot;
  snapshot.sessions = std::move(sessions);
  snapshot.savedAt = foundation::Date{now - savedAgo};
  return snapshot;
}

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. Malformed
// JSON makes parse throw, which gtest reports as a failure of the calling test.
json feedOf(const WidgetSnapshot& snapshot) {
  const std::string line = feedLine(Entry{foundation::Date{now}, snapshot});
  EXPECT_EQ(line.find('\n'), std::string::npos) << "one line per update";
  return json::parse(line);
}

struct FeedCase {
  const char* name;
  WidgetSnapshot snapshot;
  const char* state;
  const char* text;
  const char* message;
  int needYou;
  int working;
  std::size_t sessions;
};

class Feed : public ::testing::TestWithParam<FeedCase> {};

TEST_P(Feed, CarriesTheStateTheCountsAndTheSessions) {
  const FeedCase& c = GetParam();
  const json feed = feedOf(c.snapshot);
  EXPECT_EQ(feed["state"], c.state);
  EXPECT_EQ(feed["text"], c.text);
  EXPECT_EQ(feed["message"], c.message);
  EXPECT_EQ(feed["needYou"], c.needYou);
  EXPECT_EQ(feed["working"], c.working);
  // Derived from the state, so the flag and the state cannot disagree in any row. The std::string
  // makes this a comparison of text and not of pointers.
  EXPECT_EQ(feed["stale"], std::string(c.state) == "stale");
  EXPECT_EQ(feed["sessions"].size(), c.sessions);
}

// The session is fresh and working, yet its row expects no counts and an empty list: missing
// access outranks whatever the snapshot holds.
WidgetSnapshot needingAccess() {
  WidgetSnapshot snapshot = snapshotOf({session("1", "Fix it", "working", 5)});
  snapshot.needsAccess = true;
  return snapshot;
}

// An idle session is listed but enters neither count, which is why needYouAndWorking has 1 and 1
// but three sessions. In the stale row the old session is still listed and counted as working;
// only the state and the message tell that it is out of date.
INSTANTIATE_TEST_SUITE_P(
    Table, Feed,
    ::testing::Values(
        FeedCase{"noFileIsNotRunning", snapshotOf({}, 1e9), "not-running", "Not running",
                 "Open Brellan to see your sessions.", 0, 0, 0},
        FeedCase{"needsAccessListsNothing", needingAccess(), "not-running", "Allow access",
                 "Open Brellan and choose your .copilot folder.", 0, 0, 0},
        FeedCase{"freshButEmpty", snapshotOf({}), "idle", "No active sessions", "No active sessions", 0, 0, 0},
        FeedCase{"needYouAndWorking",
                 snapshotOf({session("a", "One", "needsInput", 60), session("b", "Two", "working", 5),
                             session("c", "Three", "idle", 5)}),
                 "needs-you", "1 need you · 1 working", "", 1, 1, 3},
        FeedCase{"outOfDateKeepsItsSessions", snapshotOf({session("1", "Fix", "working", 2000)}, 1501), "stale",
                 "1 working", "Out of date · open the app", 0, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Feed, EachSessionHasItsExactIdPinAndPlainTexts) {
  WidgetSnapshot snapshot = snapshotOf({session("id \"1\"\t<x>", "Fix <b> & co", "needsInput", 60),
                                        session("2", "Docs", "working", 20)});
  snapshot.sessions[0].question = "Keep the\nskip button?";
  snapshot.sessions[0].done = 3;
  snapshot.sessions[0].total = 5;
  snapshot.sessions[0].pinned = true;
  const json sessions = feedOf(snapshot)["sessions"];
  ASSERT_EQ(sessions.size(), 2u);
  // The whole object is compared, so a missing or an extra key fails too. Here 3 of 5 becomes
  // "3/5", 60 seconds become "1 min. ago", and the line break in the question becomes a space.
  EXPECT_EQ(sessions[0], (json{{"id", "id \"1\"\t<x>"},
                               {"pinned", true},
                               {"title", "Fix <b> & co"},
                               {"status", "Needs you"},
                               {"repo", "web-app"},
                               {"progress", "3/5"},
                               {"time", "1 min. ago"},
                               {"question", "Keep the skip button?"}}))
      << "the id as the snapshot has it, for `pin`; the texts one line each and never escaped for markup";
  EXPECT_EQ(sessions[1]["pinned"], false) << "an absent pin is unpinned";
  EXPECT_EQ(sessions[1]["status"], "Editing files") << "a working session shows its activity";
  EXPECT_EQ(sessions[1]["progress"], "");
  EXPECT_EQ(sessions[1]["question"], "");
  EXPECT_EQ(sessions[1]["time"], "20 sec. ago");
}

TEST(Feed, AHostileTitleReachesTheFeedAsOneBoundedLine) {
  const json feed = feedOf(snapshotOf({session("1", std::string(1'000'000, '\n'), "working", 5)}));
  // size() counts bytes. The bound is far below the million that went in and does not pin the
  // exact length.
  EXPECT_LT(feed["sessions"][0]["title"].get<std::string>().size(), 4'000u);
}

TEST(OutputHangup, FiresWhenThePipesReaderClosesAndNotBefore) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  bool closed = false;
  OutputHangupWatch watch(ends[1], [&] { closed = true; });
  // FALSE keeps an iteration from blocking when nothing is ready, so the five turns end at once
  // but would still deliver a hangup reported too early.
  for (int i = 0; i < 5; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(closed) << "a pipe with a reader, empty and writable, wakes nothing";
  ::close(ends[0]);
  // The reader has just been closed, which the kernel signals on the write end as an error
  // condition; nothing has to be written to notice it.
  EXPECT_TRUE(brellan::testing::runMainLoopUntil([&] { return closed; }));
  ::close(ends[1]);
}

// The shell's extension or a bar ends and closes the pipe: `bar --follow` ends at once, long before it
// would write its next line.
TEST(BarProgram, WithoutFollowEachFormatPrintsItsOwnForm) {
  // No companion app's file: the same words in each form. i3blocks takes the text, the short text
  // and the colour, one a line; only with --follow one JSON object instead.
  brellan::testing::TempFolder folder;
  const auto bar = [&](const char* format) {
    const auto run = brellan::testing::runProgram(BRELLAN_WIDGET_PROGRAM,
                                                  {"bar", "--format", format, "--container", folder.path().string()});
    EXPECT_EQ(run.exitCode, 0) << format << ": " << run.err;
    return run.out;
  };
  const std::string plain = bar("plain");
  // Exactly one line break is needed here, since the waybar check below cuts off the last
  // character to get the bare text.
  ASSERT_EQ(std::count(plain.begin(), plain.end(), '\n'), 1) << plain;
  // Text and short text are the same line, and the colour line is empty.
  EXPECT_EQ(bar("i3blocks"), plain + plain + "\n");
  EXPECT_EQ(json::parse(bar("waybar"))["text"], plain.substr(0, plain.size() - 1));
}

TEST(BarFollowProgram, EndsWhenItsOutputIsClosed) {
  brellan::testing::TempFolder container;
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child closes its copy of the read end before it becomes the program. Otherwise it would
  // itself count as a reader, and the pipe would never hang up when the parent closes its end.
  // _exit, reached only if execl fails, ends the child without running the test program's exit
  // handlers.
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // A named string, because execl needs the pointer from c_str to stay valid.
    const std::string folder = container.path().string();
    ::execl(BRELLAN_WIDGET_PROGRAM, "brellan-widget", "bar", "--follow", "--format", "json", "--container",
            folder.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  pollfd readable{out[0], POLLIN, 0};
  // poll also returns when the child has died without output, as the parent holds no write end any
  // more; the read then gives 0 and the check on `got` fails.
  ASSERT_EQ(::poll(&readable, 1, 20'000), 1) << "the first line";
  char buffer[4096];
  const ssize_t got = ::read(out[0], buffer, sizeof buffer);
  ASSERT_GT(got, 0);
  EXPECT_EQ(json::parse(std::string(buffer, static_cast<std::size_t>(got)))["state"], "not-running");
  ::close(out[0]);
  int status = 0;
  pid_t ended = 0;
  // A hang guard, not a timing assertion.
  for (int i = 0; i < 2000 && ended == 0; ++i) {
    // With WNOHANG the result is 0 while the child runs. Up to 2000 rounds of 10 ms wait about 20
    // seconds.
    ended = ::waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Kills and reaps a child that hangs, so none outlives the test. `ended` stays 0, so the
  // assertion below still fails.
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  ASSERT_EQ(ended, child) << "still running after its reader closed the pipe";
  // WIFEXITED rules out death by a signal: a program killed by SIGPIPE at its next write would not
  // pass.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace brellan::host
