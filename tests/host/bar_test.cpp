#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/cli/bar_follow.h"
#include "host/cli/bar_summary.h"
#include "host/logic/one_line_reading.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/shared_container.h"
#include "tests/support/main_loop.h"
#include "tests/support/temp_folder.h"

namespace brellan::host {
namespace {

// Stands for the present in all these tests, so ages such as "1 min. ago" do not depend on the
// system clock.
constexpr double now = 800'000'000;

WidgetSnapshot::Session session(std::string id, std::string title, std::string status, double ago) {
  WidgetSnapshot::Session made;
  made.id = std::move(id);
  made.title = std::move(title);
  made.repo = "web-app";
  made.status = SessionStatus::fromKeyword(std::move(status));
  made.activity = made.status == SessionStatus::working ? "Editing files" : "Done";
  made.updatedAt = foundation::Date{now - ago};
  return made;
}

// The default age of 10 seconds makes a fresh snapshot; tests of stale or absent data pass a
// larger one.
WidgetSnapshot snapshotOf(std::vector<WidgetSnapshot::Session> sessions, double savedAgo = 10) {
  WidgetSnapshot snapshot;
  snapshot.sessions = std::move(sessions);
  snapshot.savedAt = foundation::Date{now - savedAgo};
  return snapshot;
}

struct BarCase {
  const char* name;
  WidgetSnapshot snapshot;
  const char* text;
  const char* cssClass;
  std::vector<const char*> tooltipParts;  // each found in the tooltip, in this order
};

class Bar : public ::testing::TestWithParam<BarCase> {};

TEST_P(Bar, SummarisesTheEntryAsTheWidgetShowsIt) {
  const BarCase& c = GetParam();
  const BarSummary summary = summarize(Entry{foundation::Date{now}, c.snapshot});
  EXPECT_EQ(summary.text, c.text);
  EXPECT_EQ(summary.cssClass, c.cssClass);
  // Each search starts where the previous part was found, which enforces the order of the parts.
  // It starts at that position and not behind it, so overlapping parts would also match.
  std::size_t from = 0;
  for (const char* part : c.tooltipParts) {
    const std::size_t at = summary.tooltip.find(part, from);
    ASSERT_NE(at, std::string::npos) << part << " in " << summary.tooltip;
    from = at;
  }
}

// Has a working session as well, to show that missing access takes precedence over what the
// sessions would say.
WidgetSnapshot needingAccess() {
  WidgetSnapshot snapshot = snapshotOf({session("1", "Fix it", "working", 5)});
  snapshot.needsAccess = true;
  return snapshot;
}

// Two sessions need input and one is working, which gives "2 need you · 1 working". The first also
// has a question and 3 of 5 steps done, so its tooltip entry shows the optional parts.
WidgetSnapshot withQuestion() {
  WidgetSnapshot snapshot = snapshotOf({session("1", "Redesign onboarding", "needsInput", 60),
                                        session("2", "Fix colours", "working", 20), session("3", "Docs", "needsInput", 900)});
  snapshot.sessions[0].question = "Keep the skip button?";
  snapshot.sessions[0].activity = "Needs you";
  snapshot.sessions[0].done = 3;
  snapshot.sessions[0].total = 5;
  return snapshot;
}

// Sessions of several agents, each naming its agent in the "agent" member the widget keeps.
WidgetSnapshot ofAgents() {
  WidgetSnapshot snapshot = snapshotOf({session("1", "Fix", "working", 5), session("2", "Docs", "idle", 9),
                                        session("3", "Old", "idle", 20)});
  snapshot.sessions[0].extra = UnknownMembers::fromObject({{"agent", "claude-code"}});
  snapshot.sessions[0].repo = "api";
  snapshot.sessions[1].extra = UnknownMembers::fromObject({{"agent", "gemini"}, {"note", 1}});
  return snapshot;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Bar,
    ::testing::Values(
        BarCase{"needsAccess", needingAccess(), "Allow access", "not-running", {"choose your .copilot folder"}},
        BarCase{"noFileIsNotRunning", snapshotOf({}, 1e9), "Not running", "not-running", {"Open Brellan"}},
        BarCase{"freshButEmpty", snapshotOf({}), "No active sessions", "idle", {}},
        BarCase{"needYouAndWorking", withQuestion(), "2 need you · 1 working", "needs-you",
                {"Redesign onboarding — Needs you · web-app · 3/5 · 1 min. ago", "\n    Keep the skip button?",
                 "Fix colours — Editing files · web-app · 20 sec. ago", "Docs"}},
        BarCase{"onlyWorking", snapshotOf({session("1", "Fix", "working", 5), session("2", "Docs", "idle", 9)}),
                "1 working", "working", {"Fix", "Docs — Done"}},
        BarCase{"namesEachSessionsAgent", ofAgents(), "1 working", "working",
                {"Fix — Editing files · Claude Code · api", "Docs — Done · Gemini · web-app", "Old — Done · web-app"}},
        BarCase{"allDone", snapshotOf({session("1", "Docs", "idle", 3600)}), "all done", "idle", {"1 hr. ago"}},
        BarCase{"outOfDateKeepsItsSessions", snapshotOf({session("1", "Fix", "working", 2000)}, 1501), "1 working",
                "stale", {"Out of date · open the app\nFix"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A status bar lays its tooltip out whole: a hostile file's megabyte title or million-line question
// must reach it as one bounded line each, with the session's other texts still there.
TEST(Bar, HostileTextsReachTheTooltipAsOneBoundedLineEach) {
  // The title tests plain length, while the tabs and newlines test whitespace that could break the
  // layout or add lines.
  WidgetSnapshot snapshot = snapshotOf({session("1", std::string(1'000'000, 'x'), "needsInput", 60)});
  snapshot.sessions[0].repo = std::string(90'000, '\t');
  snapshot.sessions[0].question = std::string(1'000'000, '\n');
  const BarSummary summary = summarize(Entry{foundation::Date{now}, snapshot});
  // Room for four texts, namely title, activity, repo and question, each cut to maxReadCharacters
  // plus the 3 bytes of a UTF-8 ellipsis. The extra 100 covers separators, indentation and the
  // age.
  EXPECT_LT(summary.tooltip.size(), 4 * (maxReadCharacters + 3) + 100);
  EXPECT_EQ(std::count(summary.tooltip.begin(), summary.tooltip.end(), '\n'), 1) << "the question's own line";
  // The cut must fall exactly at the limit, with the ellipsis directly after it and the activity
  // following on the same line.
  EXPECT_NE(summary.tooltip.find(std::string(maxReadCharacters, 'x') + "\xE2\x80\xA6 — Needs you · "),
            std::string::npos);
  EXPECT_NE(summary.tooltip.find("1 min. ago"), std::string::npos);
}

// 80,000 sessions must not make a tooltip of megabytes: the first 20 are listed, the rest counted.
TEST(Bar, TheTooltipListsAtMostTwentySessionsAndCountsTheRest) {
  std::vector<WidgetSnapshot::Session> sessions;
  for (int i = 0; i < 80'000; ++i) sessions.push_back(session(std::to_string(i), "task " + std::to_string(i), "working", 60));
  const BarSummary summary = summarize(Entry{foundation::Date{now}, snapshotOf(std::move(sessions))});
  EXPECT_NE(summary.tooltip.find("task 19 "), std::string::npos);
  EXPECT_EQ(summary.tooltip.find("task 20 "), std::string::npos);
  EXPECT_TRUE(summary.tooltip.ends_with("\n+79980 more")) << summary.tooltip.substr(summary.tooltip.size() - 40);
  EXPECT_LT(summary.tooltip.size(), 20'000u);
}

TEST(Bar, FormatsForWaybarI3blocksAndPlainText) {
  const BarSummary summary{"2 need you", "Fix <b> & co — Needs you", "needs-you"};
  const auto waybar = nlohmann::json::parse(formatBar(summary, BarFormat::waybar));
  EXPECT_EQ(formatBar(summary, BarFormat::waybar).find('\n'), std::string::npos) << "one line per update";
  EXPECT_EQ(waybar["text"], "2 need you");
  EXPECT_EQ(waybar["tooltip"], "Fix &lt;b&gt; &amp; co — Needs you") << "Waybar reads Pango markup";
  EXPECT_EQ(waybar["class"], "needs-you");
  EXPECT_EQ(waybar["alt"], "needs-you");
  const std::string i3blocks = formatBar(summary, BarFormat::i3blocks);
  // Everything before the last newline is the full text and the short text; the colour is the
  // third line. No newline follows the colour, or the size of 7 below would be 8.
  EXPECT_EQ(i3blocks.substr(0, i3blocks.rfind('\n')), "2 need you\n2 need you");
  EXPECT_EQ(i3blocks.substr(i3blocks.rfind('\n') + 1).size(), 7u) << "a #RRGGBB colour for sessions that need you";
  // Without a colour the third line is empty but its separator stays, so the output ends in a
  // newline.
  EXPECT_EQ(formatBar(BarSummary{"1 working", "", "working"}, BarFormat::i3blocks), "1 working\n1 working\n");
  EXPECT_EQ(formatBar(summary, BarFormat::plain), "2 need you");
}

// A persistent i3blocks block (interval=persist) takes each line as a whole update, so three lines per
// update would show the short text and then the colour as the block's text: under --follow each update is
// one JSON object, which i3blocks reads with format=json.
TEST(Bar, FollowingForI3blocksPrintsOneJsonLinePerUpdate) {
  const std::string needsYou = formatBar(BarSummary{"2 need you", "Fix it", "needs-you"}, BarFormat::i3blocksFollow);
  EXPECT_EQ(needsYou.find('\n'), std::string::npos) << "one line per update";
  const auto block = nlohmann::json::parse(needsYou);
  EXPECT_EQ(block["full_text"], "2 need you");
  EXPECT_EQ(block["short_text"], "2 need you");
  // Skips the first two lines to reach the colour: "2 need you" is 10 characters, 11 with its
  // newline, and twice that is 22. Both i3blocks formats must use the same colour.
  EXPECT_EQ(block["color"], formatBar(BarSummary{"2 need you", "", "needs-you"}, BarFormat::i3blocks).substr(22));
  const auto working = nlohmann::json::parse(formatBar(BarSummary{"1 working", "", "working"}, BarFormat::i3blocksFollow));
  EXPECT_EQ(working["full_text"], "1 working");
  EXPECT_FALSE(working.contains("color")) << "no colour: the bar's own";
}

// The follower's output goes to a vector. The vector, the counter and the folder are declared
// before it, so they outlive the callbacks that refer to them.
TEST(BarFollow, PrintsOnceForEachChangeOfTheFileAndNothingElse) {
  brellan::testing::TempFolder folder;
  const foundation::FixedContainer container(folder.path());
  const auto clock = std::make_shared<foundation::FixedClock>(foundation::Date{now});
  std::vector<std::string> lines;
  int reads = 0;
  // Calling lineAt reads the file once and counts the read. The function it returns holds its own
  // copy of the contents, so rendering the line for a later time needs no further read. A missing
  // file reads as "Not running".
  auto lineAt = [&]() -> std::function<std::string(double)> {
    ++reads;
    const std::string contents = brellan::testing::readFile(folder / "widget-snapshot.json").value_or("Not running");
    return [contents](double) { return contents; };
  };
  BarFollower follower(container, clock, lineAt, [&](const std::string& line) { lines.push_back(line); });
  // The first line is printed during construction, before any main loop has run.
  ASSERT_EQ(lines, std::vector<std::string>{"Not running"});

  brellan::testing::writeFile(folder / "widget-snapshot.json", "first");  // written in place
  // File changes are reported through the main loop, so it has to run until the new line arrives.
  // Waiting for the count before going on also keeps the write and the removal from merging into
  // one change.
  ASSERT_TRUE(brellan::testing::runMainLoopUntil([&] { return lines.size() == 2; }));
  EXPECT_EQ(lines.back(), "first");
  std::filesystem::remove(folder / "widget-snapshot.json");  // the companion app's file removed
  ASSERT_TRUE(brellan::testing::runMainLoopUntil([&] { return lines.size() == 3; }));
  EXPECT_EQ(lines.back(), "Not running");
  // An unchanged line is not printed again.
  const int before = reads;
  follower.update();
  EXPECT_EQ(reads, before + 1);
  EXPECT_EQ(lines.size(), 3u);
}

// A clock that has moved on by the time it is read again, as on a slow start: the timer, armed from
// the second reading, is due in a twentieth of a second instead of the 15 s the first line lasts.
class MovedOnClock final : public foundation::Clock {
 public:
  foundation::Date now() const override { return foundation::Date{reads_++ == 0 ? host::now : host::now + 14.95}; }

 private:
  mutable int reads_ = 0;
};

TEST(BarFollow, PrintsTheNextLineWhenTheClockReachesItsChange) {
  // "just now" becomes "10 s ago" with no change of the file: only the timer brings the next line.
  brellan::testing::TempFolder folder;
  const foundation::FixedContainer container(folder.path());
  std::vector<std::string> lines;
  auto lineAt = [] { return [](double date) { return std::string(date < now + 10 ? "just now" : "10 s ago"); }; };
  BarFollower follower(container, std::make_shared<MovedOnClock>(), lineAt,
                       [&](const std::string& line) { lines.push_back(line); });
  ASSERT_EQ(lines, std::vector<std::string>{"just now"});
  ASSERT_TRUE(brellan::testing::runMainLoopUntil([&] { return lines.size() == 2; }));
  EXPECT_EQ(lines.back(), "10 s ago");
}

}  // namespace
}  // namespace brellan::host
