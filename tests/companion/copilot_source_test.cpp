// Copilot behind the session-source seam: the rows the core makes from it are the Copilot folder's
// own, and the source follower follows its folders (new sessions, appended lines, a lock's process
// that ends) while the other files Copilot writes in its folder change nothing.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <sstream>

#include "companion/copilot/copilot_source.h"
#include "companion/copilot/folder_snapshot.h"
#include "companion/core/session_sources.h"
#include "companion/core/source_follower.h"
#include "tests/companion/copilot_fixture.h"

namespace brellan::companion {
namespace {

using namespace fixture;

// One minute after the fixture's default time, with a window for closed sessions of 24 hours,
// given in seconds.
const ListingRules rules{foundation::Date{defaultInstant + 60}, 24 * 3600};

// Minutes and seconds start at 10, which keeps them at two digits without padding: at(7) is
// 09:10:17. The seconds start over after 50 steps, so at(50) equals at(0), 09:10:10.
std::string at(int second) { return "2026-06-24T09:" + std::to_string(10 + second / 60) + ":" + std::to_string(10 + second % 50) + ".000Z"; }

TEST(CopilotSource, TheSnapshotThroughTheSeamIsTheCopilotFolders) {
  CopilotHome home;
  // More sessions than are listed, of every status, one pinned, some with details only listed rows read.
  for (int i = 0; i < 56; ++i) {
    const SessionFolder session = home.session("s" + std::to_string(100 + i), i % 4 != 0);
    std::vector<std::string> log{sessionStart(), userMessage("Task " + std::to_string(i), at(i)), turnStart(at(i))};
    if (i % 3 == 0) log.push_back(turnEnd(at(i)));
    if (i % 7 == 0) log.push_back(toolStart("q", "ask_user", {{"question", "Which?"}}, at(i)));
    session.writeLog(log);
    if (i % 5 == 0) session.writeWorkspace("summary: Named " + std::to_string(i) + "\n");
    if (i % 6 == 0) session.writeTodos({"done", "pending"});
  }
  // The second key carries another agent's prefix while its bare id, s101, exists here too: both
  // ways to the snapshot must treat it alike.
  const std::set<std::string> pinned{"s150", "claude-code:s101"};
  // The reference: the same folder read directly, without the seam.
  CopilotFolder folder(home.home());
  folder.rescan();
  const WidgetSnapshot expected = snapshotOf(folder, pinned, rules);

  AgentSources sources;
  sources.add(std::make_unique<CopilotSource>(home.home()));
  std::ostringstream log;
  EXPECT_TRUE(sources.update(false, log));
  const WidgetSnapshot seen = snapshotOfSources(sources, pinned, rules);
  // 56 sessions are more than the list holds, so the comparison below also covers which rows are
  // cut and in what order.
  ASSERT_EQ(seen.sessions.size(), maxListedSessions);
  EXPECT_EQ(seen.sessions, expected.sessions);
  EXPECT_EQ(seen.needsAccess, expected.needsAccess);
  EXPECT_TRUE(sources.isSession("s150"));
  // Copilot's ids stand without a prefix, so the same id under "codex:" is not one of its
  // sessions.
  EXPECT_FALSE(sources.isSession("codex:s150"));
  EXPECT_EQ(sources.pinKeyOfPress("s150"), "s150");
  EXPECT_TRUE(log.str().empty()) << log.str();
}

TEST(CopilotSource, AFolderThatCannotBeReadIsTheNoticesFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  CopilotHome home;
  idleSession(home, "a");
  AgentSources sources;
  sources.add(std::make_unique<CopilotSource>(home.home()));
  std::filesystem::permissions(home.sessionState(), std::filesystem::perms::none);
  std::ostringstream log;
  sources.update(false, log);
  const WidgetSnapshot seen = snapshotOfSources(sources, {}, rules);
  // Opened again before the checks, so that the fixture can be deleted whatever they find. The
  // snapshot above was taken while the folder was closed.
  std::filesystem::permissions(home.sessionState(), std::filesystem::perms::owner_all);
  EXPECT_EQ(seen.needsAccess, std::optional<bool>(true));
  EXPECT_TRUE(seen.sessions.empty());
}

class FollowedHome : public ::testing::Test {
 protected:
  CopilotHome home;
  AgentSources sources;
  std::ostringstream log;
  // Declared last and so destroyed first, while the sources and the log it was given still exist.
  std::unique_ptr<SourceFollower> follower;

  // Not part of SetUp, so that a test can first put sessions in the home or remove it.
  void start() {
    sources.add(std::make_unique<CopilotSource>(home.home()));
    follower = std::make_unique<SourceFollower>(
        sources, std::make_shared<foundation::FixedClock>(rules.now), log);
    ASSERT_GE(follower->descriptor(), 0);
    follower->start();
  }
  // Reads the follower's events until `done` holds (or five seconds pass); whether any said rows changed.
  bool settle(const std::function<bool()>& done) {
    // Each round waits 100 ms at most and ends early when an event comes. The result is what
    // `done` says at the end; the answers of ready() are not used.
    for (int round = 0; round < 50 && !done(); ++round) {
      pollfd ready{follower->descriptor(), POLLIN, 0};
      if (::poll(&ready, 1, 100) > 0) follower->ready();
    }
    return done();
  }
  const WidgetSnapshot::Session* row(const std::string& id) {
    // Static so that the returned pointer outlives the call. The next call replaces the rows, so a
    // pointer must not be kept across it.
    static std::vector<WidgetSnapshot::Session> rows;
    rows = sources.rows({}, rules);
    for (const auto& session : rows) {
      if (session.id == id) return &session;
    }
    return nullptr;
  }
};

TEST_F(FollowedHome, NewSessionsAppendedLinesAndEndedProcessesShowAndOtherFilesChangeNothing) {
  idleSession(home, "a");
  start();
  ASSERT_NE(row("a"), nullptr);

  // A session made after the start, whose process then asks a question, then ends.
  const pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  const SessionFolder later = home.session("later", false);
  // The lock's process is the sleeping child, not this test, so the session can be ended on its
  // own.
  later.addLock(child);
  later.writeLog({sessionStart(), userMessage("go"), turnStart()});
  EXPECT_TRUE(settle([&] { return row("later") != nullptr && row("later")->status.keyword() == "working"; })) << "not followed";
  later.appendLog({toolStart("q1", "ask_user", {{"question", "Which branch?"}})});
  EXPECT_TRUE(settle([&] { return row("later") && row("later")->status.keyword() == "needsInput"; })) << "the appended line was missed";
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  // No file changes here: the lock stays, and only the end of its process can turn the row to
  // closed.
  EXPECT_TRUE(settle([&] { return row("later") && row("later")->status.keyword() == "closed"; })) << "the ended process was missed";

  // Copilot writes other files in its folder all the time: they change no row.
  for (pollfd ready{follower->descriptor(), POLLIN, 0}; ::poll(&ready, 1, 200) > 0;) follower->ready();
  // Earlier events have been read by the loop above until 200 ms passed without one, so the answer
  // of ready() below is about these writes alone.
  for (int i = 0; i < 3; ++i) {
    std::ofstream(home.home() / "command-history-state.json") << "{\"n\":" << i << "}";
  }
  pollfd ready{follower->descriptor(), POLLIN, 0};
  // The follower must have been woken at all; otherwise the false below would prove only that
  // nothing was seen.
  ASSERT_GT(::poll(&ready, 1, 2000), 0);
  EXPECT_FALSE(follower->ready()) << "a write of another file in the Copilot folder was taken for a change";
  EXPECT_TRUE(log.str().empty()) << log.str();
}

TEST_F(FollowedHome, AFolderMadeAfterTheStartIsFollowed) {
  // The home itself is gone, not just its sessions: the follower has to start with no folder to
  // read and list no rows.
  std::filesystem::remove_all(home.home());
  start();
  EXPECT_TRUE(sources.rows({}, rules).empty());
  idleSession(home, "first");
  EXPECT_TRUE(settle([&] { return row("first") != nullptr; })) << "the Copilot folder made later was not followed";
  // These lines are dated 09:10:19, before the session's own 10:00:00, and the row still turns to
  // working: the turn counts by its place in the log.
  SessionFolder(home.sessionState() / "first").appendLog({userMessage("again", at(59)), turnStart(at(59))});
  EXPECT_TRUE(settle([&] { return row("first") && row("first")->status.keyword() == "working"; }));
}

}  // namespace
}  // namespace brellan::companion
