// The one ladder of the widget's states, which the views and `brellan-widget bar` both read: which
// state an entry is in, and the words of its counts.

#include "views/widget_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/views/widget_tree.h"

namespace brellan::testing_views {
namespace {

// One session per status, in the given order, with ids "1", "2" and so on, taken from the size
// before each push, so they stay distinct.
std::vector<Session> withStatuses(const std::vector<std::string>& statuses) {
  std::vector<Session> made;
  for (const std::string& status : statuses) made.push_back(session(std::to_string(made.size() + 1), status));
  return made;
}

// One entry with everything the ladder should say about it. The name also becomes part of the
// test's name, so it must be unique and use only letters and digits.
struct LadderCase {
  const char* name;
  Entry entry;
  WidgetState state;
  Headline headline;
  const char* countsLine;
  const char* noticeTitle;  // empty without a notice
};

class EntryLadder : public testing::TestWithParam<LadderCase> {};

TEST_P(EntryLadder, TheFirstStateThatHoldsDecides) {
  const LadderCase& c = GetParam();
  const EntryState state = classifyEntry(c.entry);
  EXPECT_EQ(state.state, c.state);
  EXPECT_EQ(state.headline(), c.headline);
  EXPECT_EQ(state.countsLine(), c.countsLine);
  const auto notice = state.notice();
  // A missing notice is turned into an empty title, so one comparison covers the cases with a
  // notice and those without.
  EXPECT_EQ(notice ? std::string(notice->title) : std::string(), c.noticeTitle);
  // Sessions with an unknown status are counted here too: OnlyKnownKeywordsCount has four sessions
  // although its counts line says "all done".
  EXPECT_EQ(state.sessionCount, c.entry.snapshot->sessions.size());
}

// State and headline are decided separately: a stale entry is headed outOfDate whether it needs
// access, is not running or still has counts. Stale means more than 1500 seconds old, so 1500
// gives empty and 1500.001 gives notRunning. In NeedYouLeads, two needsInput, one working and one
// idle give "2 need you · 1 working": idle sessions add nothing to the line.
INSTANTIATE_TEST_SUITE_P(
    Entries, EntryLadder,
    testing::Values(
        LadderCase{"AccessBeatsEverything", entryWith(withStatuses({"needsInput"}), 5000, true),
                   WidgetState::accessNeeded, Headline::outOfDate, "1 need you", "Allow access"},
        LadderCase{"AccessFalseIsNoNotice", entryWith({}, 0, false), WidgetState::empty, Headline::allDone,
                   "all done", ""},
        LadderCase{"StaleAndEmptyIsNotRunning", entryWith({}, 1500.001), WidgetState::notRunning,
                   Headline::outOfDate, "all done", "Not running"},
        LadderCase{"FreshAndEmpty", entryWith({}, 1500), WidgetState::empty, Headline::allDone, "all done", ""},
        LadderCase{"StaleSessionsKeepTheirCounts", entryWith(withStatuses({"working", "working"}), 1501),
                   WidgetState::counts, Headline::outOfDate, "2 working", ""},
        LadderCase{"NeedYouLeads", entryWith(withStatuses({"working", "needsInput", "idle", "needsInput"})),
                   WidgetState::counts, Headline::needYou, "2 need you · 1 working", ""},
        LadderCase{"WorkingWithoutNeedYou", entryWith(withStatuses({"idle", "working"})), WidgetState::counts,
                   Headline::working, "1 working", ""},
        LadderCase{"OnlyKnownKeywordsCount", entryWith(withStatuses({"Working", "needsinput", "closed", ""})),
                   WidgetState::counts, Headline::allDone, "all done", ""}),
    [](const testing::TestParamInfo<LadderCase>& info) { return std::string(info.param.name); });

TEST(EntryLadder, TheWidgetShowsTheLaddersWords) {
  // The views take their words from the ladder: what it says is what the tree holds.
  const Entry counted = entryWith(withStatuses({"needsInput", "working", "working"}));
  const EntryState state = classifyEntry(counted);
  const json medium = widgetTree(counted, ui::WidgetFamily::systemMedium);
  // textNode matches a whole string, so each count must be a text of its own in the tree, not part
  // of a longer line.
  for (const CountText& count : state.countTexts()) EXPECT_TRUE(textNode(medium, count.text)) << count.text;
  EXPECT_TRUE(textNode(widgetTree(counted, ui::WidgetFamily::systemSmall), state.headlineLabel()));

  // No sessions and an age of 5000 seconds, past the 1500 limit, give notRunning, a state that has
  // a notice.
  const Entry stopped = entryWith({}, 5000);
  const auto notice = classifyEntry(stopped).notice();
  // Must stop the test here when there is no notice, since the lines below read through it.
  ASSERT_TRUE(notice);
  const json tree = widgetTree(stopped, ui::WidgetFamily::systemLarge);
  EXPECT_TRUE(textNode(tree, notice->title));
  EXPECT_TRUE(textNode(tree, notice->message));
  // The fresh empty entry has no notice, so its words are checked against noSessionsText instead.
  EXPECT_TRUE(textNode(widgetTree(entryWith({}), ui::WidgetFamily::systemMedium), noSessionsText));
}

}  // namespace
}  // namespace brellan::testing_views
