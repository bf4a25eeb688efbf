// Following one log: appends are read from where the last read stopped, a log rewritten (shorter,
// replaced, or in place) is read again, a long log's first read skips its middle, and a huge line
// is skipped.

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "companion/copilot/event_log.h"
#include "tests/companion/copilot_fixture.h"

namespace brellan::companion {
namespace {

using namespace fixture;
using json = nlohmann::json;

struct FollowedLog {
  CopilotHome home;
  SessionFolder session = home.session("s");
  EventDecoder decoder;
  EventLog log;

  explicit FollowedLog(LogReadLimits limits = {}) : log(limits) {}
  const SessionFacts& update() {
    EXPECT_TRUE(log.update(session.log(), decoder));
    return log.facts();
  }
};

TEST(EventLog, AppendsAreReadFromWhereTheLastReadStopped) {
  FollowedLog followed;
  followed.session.writeLog({sessionStart(), userMessage("first")});
  EXPECT_EQ(followed.update().events, 2u);
  const auto afterFirst = followed.log.bytesRead();

  // A batch written in two pieces: the cut line waits until its end arrives.
  const std::string line = toolStart("c1", "ask_user", {{"question", "Which?"}});
  followed.session.appendLog({line.substr(0, 20)});
  EXPECT_EQ(followed.update().events, 2u);
  followed.session.appendLog({line.substr(20), turnEnd()});
  const SessionFacts& facts = followed.update();
  EXPECT_EQ(facts.events, 4u);
  EXPECT_EQ(facts.openTools.count("c1"), 1u);
  EXPECT_EQ(facts.firstPrompt, "first");
  EXPECT_LT(followed.log.bytesRead() - afterFirst, 2 * line.size() + 200) << "only the new bytes are read";
}

TEST(EventLog, ALogRewrittenIsReadAgain) {
  struct Rewrite {
    const char* name;
    bool replaceFile;  // a new file renamed into place, else the same file rewritten
    bool shorter;
  };
  for (const Rewrite rewrite : {Rewrite{"ShorterInPlace", false, true}, Rewrite{"ReplacedByRename", true, false},
                                Rewrite{"SameLengthInPlace", false, false}}) {
    SCOPED_TRACE(rewrite.name);
    FollowedLog followed;
    followed.session.writeLog({sessionStart(), userMessage("AAAA"), permissionRequested("p1", {{"path", "/x"}})});
    ASSERT_EQ(followed.update().openPermissions.size(), 1u);
    // An undo: the permission request is gone, a different prompt takes the place.
    std::vector<std::string> after{sessionStart(), userMessage(rewrite.shorter ? "B" : "BBBB")};
    if (!rewrite.shorter) after.push_back(permissionCompleted("p1"));
    if (rewrite.replaceFile) {
      const SessionFolder other = followed.home.session("scratch", false);
      other.writeLog(after);
      std::filesystem::rename(other.log(), followed.session.log());
    } else {
      const auto size = std::filesystem::file_size(followed.session.log());
      followed.session.writeLog(after);
      if (!rewrite.shorter) {
        // Pad to the old length so that only the content tells the rewrite.
        const auto now = std::filesystem::file_size(followed.session.log());
        if (now < size) followed.session.appendLog({std::string(size - now - 1, ' ') + "\n"});
      }
    }
    const SessionFacts& facts = followed.update();
    EXPECT_EQ(facts.firstPrompt, rewrite.shorter ? "B" : "BBBB");
    EXPECT_TRUE(facts.openPermissions.empty());
  }
}

TEST(EventLog, ARewriteInPlaceBeforeShortAppendedLinesIsSeen) {
  // What tells a rewrite in place, the bytes at the end of what was read, comes from more than one
  // read here: the lines appended last are shorter than it. Only the time of the prompt changes.
  FollowedLog followed;
  followed.session.writeLog({sessionStart(), userMessage("go", "2026-06-24T10:00:05.000Z")});
  followed.update();
  followed.session.appendLog({"{}\n", "{}\n"});
  followed.update();
  const auto size = std::filesystem::file_size(followed.session.log());
  followed.session.writeLog({sessionStart(), userMessage("go", "2026-06-24T10:00:09.000Z"), "{}\n", "{}\n"});
  ASSERT_EQ(std::filesystem::file_size(followed.session.log()), size);
  const auto& last = followed.update().lastTimestamp;
  ASSERT_TRUE(last.has_value());
  EXPECT_DOUBLE_EQ(last->secondsSinceReferenceDate, defaultInstant + 9);
}

TEST(EventLog, AHugeLineIsSkippedAndTheLinesAfterItRead) {
  LogReadLimits limits;
  limits.maxLineBytes = 4096;
  FollowedLog followed(limits);
  const std::string huge = eventLine("tool.execution_complete", {{"toolCallId", "c1"}, {"result", std::string(3 << 20, 'x')}},
                                     defaultTimestamp);
  followed.session.writeLog({sessionStart(), userMessage("go"), toolStart("c1", "bash", json::object())});
  followed.update();
  // The huge line arrives in pieces, as a slow writer makes it; it is never held whole.
  followed.session.appendLog({huge.substr(0, 1 << 20)});
  followed.update();
  followed.session.appendLog({huge.substr(1 << 20), turnEnd()});
  const SessionFacts& facts = followed.update();
  EXPECT_EQ(facts.openTools.count("c1"), 1u) << "the skipped line completed nothing";
  EXPECT_EQ(facts.lastTurnEnd, facts.events) << "the line after the huge one was read";
}

TEST(EventLog, FirstReadOfALongLogReadsItsStartAndCurrentTurnOnly) {
  LogReadLimits limits;
  limits.longLogBytes = 64 * 1024;
  limits.headBytes = 16 * 1024;
  limits.tailBytes = 64 * 1024;
  FollowedLog followed(limits);
  std::vector<std::string> lines{sessionStart(), userMessage("The first prompt")};
  const std::string filler = eventLine("assistant.message", {{"content", std::string(900, 'm')}}, defaultTimestamp);
  for (int turn = 0; turn < 2000; ++turn) {
    lines.push_back(userMessage("prompt " + std::to_string(turn)));
    lines.push_back(toolStart("old" + std::to_string(turn), "bash", json::object()));  // never completed
    lines.push_back(filler);
    lines.push_back(turnEnd());
  }
  lines.push_back(userMessage("current"));
  lines.push_back(toolStart("i", "report_intent", {{"intent", "Reading the tail"}}));
  lines.push_back(toolComplete("i"));
  lines.push_back(toolStart("q", "ask_user", {{"question", "Ready?"}}, "2026-06-24T11:00:00.000Z"));
  followed.session.writeLog(lines);
  const auto size = std::filesystem::file_size(followed.session.log());

  const SessionFacts& facts = followed.update();
  EXPECT_LT(followed.log.bytesRead(), size / 10);
  EXPECT_TRUE(followed.log.skippedMiddle());
  EXPECT_EQ(facts.firstPrompt, "The first prompt");
  EXPECT_EQ(facts.currentIntent, "Reading the tail");
  ASSERT_EQ(facts.openTools.size(), 1u) << "only the current turn's calls";
  EXPECT_EQ(facts.openTools.begin()->first, "q");
  EXPECT_EQ(facts.repository, "octo/web-app");
  ASSERT_TRUE(facts.lastTimestamp.has_value());
  EXPECT_DOUBLE_EQ(facts.lastTimestamp->secondsSinceReferenceDate, defaultInstant + 3600);

  // Afterwards it follows appends like any other log.
  followed.session.appendLog({toolComplete("q"), turnEnd()});
  EXPECT_TRUE(followed.update().openTools.empty());
}

TEST(EventLog, AFileThatCannotBeOpenedLeavesTheFactsAsTheyWere) {
  FollowedLog followed;
  followed.session.writeLog({sessionStart(), userMessage("kept")});
  followed.update();
  std::filesystem::remove(followed.session.log());
  std::filesystem::create_symlink("/etc/hostname", followed.session.log());
  EXPECT_FALSE(followed.log.update(followed.session.log(), followed.decoder)) << "a symlink is not followed";
  EXPECT_EQ(followed.log.facts().firstPrompt, "kept");
}

}  // namespace
}  // namespace brellan::companion
