// Which sessions start waiting between snapshots, and the lines their notifications carry.
#include "companion/core/wait_notices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brellan::companion {
namespace {

using Session = WidgetSnapshot::Session;

// Only needsInput gives the activity "Needs you"; other statuses give "Editing files". The
// question stays absent unless passed, which lets a test choose between the two sources of a
// notice's body.
Session row(const std::string& id, const std::string& status, std::optional<std::string> question = std::nullopt) {
  Session session;
  session.id = id;
  session.title = "Task " + id;
  session.status = SessionStatus::fromKeyword(status);
  session.activity = status == "needsInput" ? "Needs you" : "Editing files";
  session.question = std::move(question);
  return session;
}

// The two lists run in step: told[i] is what the call for snapshots[i] must return, so a snapshot
// that tells of nothing still needs its empty list.
struct TransitionCase {
  const char* name;
  std::vector<std::vector<Session>> snapshots;  // written one after another
  std::vector<std::vector<std::string>> told;   // the ids told of after each
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const TransitionCase& c, std::ostream* out) { *out << c.name; }

class WaitTransitionTable : public testing::TestWithParam<TransitionCase> {};

TEST_P(WaitTransitionTable, OneNoticePerWait) {
  const TransitionCase& c = GetParam();
  // One object takes the whole sequence, because each answer depends on the snapshots given before
  // it. A new one per case keeps cases independent.
  WaitTransitions transitions;
  // An assertion rather than an expectation: with lists of unequal length the loop could index
  // told past its end.
  ASSERT_EQ(c.snapshots.size(), c.told.size());
  for (std::size_t i = 0; i < c.snapshots.size(); ++i) {
    std::vector<std::string> ids;
    for (const WaitNotice& notice : transitions.next(c.snapshots[i])) ids.push_back(notice.sessionID);
    // Vectors compare in order, so {"a", "b"} also requires notices to follow the order in which
    // the sessions are listed.
    EXPECT_EQ(ids, c.told[i]) << "after snapshot " << i;
  }
}

// The first snapshot is the baseline, hence the leading {} in cases about new sessions. In
// TurningToNeedsInputIsToldOnce, a goes from working to waiting and is told; the third snapshot
// only adds a question to the same wait, so it tells nothing.
INSTANTIATE_TEST_SUITE_P(
    Snapshots, WaitTransitionTable,
    testing::Values(
        // What waits when the companion starts was not seen to start: a restart repeats nothing.
        TransitionCase{"WaitingAtStartIsNotTold", {{row("a", "needsInput")}, {row("a", "needsInput")}}, {{}, {}}},
        TransitionCase{"TurningToNeedsInputIsToldOnce",
                       {{row("a", "working")}, {row("a", "needsInput")}, {row("a", "needsInput", "Allow make?")}},
                       {{}, {"a"}, {}}},
        TransitionCase{"AWaitAgainAfterWorkIsToldAgain",
                       {{row("a", "working")}, {row("a", "needsInput")}, {row("a", "working")}, {row("a", "needsInput")}},
                       {{}, {"a"}, {}, {"a"}}},
        TransitionCase{"ANewSessionThatWaitsIsTold", {{}, {row("b", "needsInput")}}, {{}, {"b"}}},
        TransitionCase{"EachSessionOnItsOwn",
                       {{row("a", "working"), row("b", "idle")}, {row("a", "needsInput"), row("b", "needsInput")}},
                       {{}, {"a", "b"}}},
        TransitionCase{"AnIDListedTwiceIsToldOnce", {{}, {row("a", "needsInput"), row("a", "needsInput")}}, {{}, {"a"}}}),
    [](const testing::TestParamInfo<TransitionCase>& info) { return std::string(info.param.name); });

TEST(WaitNotice, CarriesTheTitleAndTheQuestionElseTheActivity) {
  WaitTransitions transitions;
  // The empty snapshot uses up the start. Without it both rows below would count as already
  // waiting and no notices would come back.
  transitions.next({});
  const auto notices = transitions.next({row("a", "needsInput", "Allow make?"), row("b", "needsInput")});
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0].summary, "Task a");
  EXPECT_EQ(notices[0].body, "Allow make?");
  EXPECT_EQ(notices[1].body, "Needs you");
}

TEST(WaitNotice, LinesAreOneLineAndBoundedWithoutCuttingACharacter) {
  EXPECT_EQ(noticeLine("two\nlines\tand\rmore"), "two lines and more");
  // The limit counts the characters kept, not the ellipsis: six letters at 3 give three letters
  // and the mark.
  EXPECT_EQ(noticeLine("abcdef", 3), "abc\u2026");
  // Three two-byte characters cut after two: the second stays whole.
  EXPECT_EQ(noticeLine("\u00e9\u00e9\u00e9", 2), "\u00e9\u00e9\u2026");
  // Text exactly at the limit is left whole and gets no ellipsis.
  EXPECT_EQ(noticeLine("abc", 3), "abc");
}

}  // namespace
}  // namespace brellan::companion

namespace brellan::companion {
namespace {

TEST(WaitNotices, AnotherMachinesSessionSaysWhichMachine) {
  WaitTransitions transitions;
  WidgetSnapshot::Session remote;
  remote.id = "build1/a";
  remote.title = "Task a";
  remote.status = SessionStatus::working;
  // The machine's name travels among the snapshot's unknown members, not in a field of its own;
  // the summary appends it to the title.
  remote.extra = UnknownMembers::fromObject({{"machine", "build1"}});
  // Seen working first, so that the same id with needsInput in the next call is a transition.
  transitions.next({remote});
  remote.status = SessionStatus::needsInput;
  remote.question = "Allow make?";
  const auto notices = transitions.next({remote});
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].summary, "Task a · on build1");
  EXPECT_EQ(notices[0].body, "Allow make?");
}

}  // namespace
}  // namespace brellan::companion
