// What a row says besides its title, as the desktop reads it: the widget's own row view, laid out,
// gives assistive technology and the tooltip which agent a session is (the companion's `agent`
// member, "Claude Code · web-app") and which other machine it runs on (`machine`), while a row of a
// snapshot without them reads as before; the bar's tooltip says the same.

#include <gtest/gtest.h>

#include <string>

#include "host/cli/bar_summary.h"
#include "host/logic/row_reading.h"
#include "platform/ui/view/text.h"
#include "platform/widgetkit/widget_render.h"
#include "views/row.h"

namespace brellan::host {
namespace {

// A fixed clock in seconds, so the relative times in the expected texts do not depend on when the
// test runs.
constexpr double now = 800000000;

// The sessions built here differ only in their id and extra members, so any difference between two
// readings comes from those. The update lies 60 s before `now`, which reads as "1 min. ago". An
// empty object leaves `extra` untouched, as in a snapshot without such members.
WidgetSnapshot::Session session(const std::string& id, nlohmann::json extra) {
  WidgetSnapshot::Session made;
  made.id = id;
  made.title = "Fix the build";
  made.repo = "web-app";
  made.status = SessionStatus::working;
  made.activity = "Editing files";
  made.updatedAt = foundation::Date{now - 60};
  if (!extra.empty()) made.extra = UnknownMembers::fromObject(extra);
  return made;
}

// Takes the real path from view to layout to accessibility tree, then reads the row that holds the
// button; one button is expected, hence one row.
RowReading readRow(const WidgetSnapshot::Session& s) {
  const Row row(s, false, foundation::Date{now});
  const widgetkit::WidgetLayout layout = widgetkit::layoutWidget(ui::View(row), widgetkit::WidgetEnvironment{});
  const auto rows = rowsOfButtons(widgetkit::widgetAccessibility(layout), widgetkit::widgetButtons(layout).size());
  EXPECT_EQ(rows.size(), 1u);
  // ASSERT macros cannot be used in a function that returns a value, so a missing row gives an
  // empty reading: the caller's comparisons then fail without dereferencing an empty optional.
  return rows.empty() || !rows[0] ? RowReading{} : *rows[0];
}

TEST(AgentRows, EachRowNamesItsAgentWithItsRepository) {
  const std::string title = "Fix the build";
  const RowReading plain = readRow(session("abc", nlohmann::json::object()));
  EXPECT_EQ(plain.title, title);
  EXPECT_EQ(plain.tooltip, "");
  struct Case {
    nlohmann::json extra;
    std::string note;
  };
  const Case cases[] = {
      {{{"agent", "claude-code"}}, "Claude Code · web-app"},
      {{{"agent", "copilot"}}, "Copilot · web-app"},
      {{{"agent", "gemini"}, {"machine", "build1"}},
       "Gemini · web-app, On build1"},
      {{{"agent", "some-new-agent"}}, "some-new-agent · web-app"},
  };
  // The plain row's name serves as the base, so only the added note is spelled out. For gemini on
  // build1 the title becomes "Fix the build, Gemini · web-app, On build1", and the tooltip puts
  // the same note on a second line. An agent without a display name of its own is shown as it was
  // written.
  for (const Case& c : cases) {
    const RowReading row = readRow(session("abc", c.extra));
    EXPECT_EQ(row.title, title + ", " + c.note) << c.extra;
    EXPECT_EQ(row.name, plain.name + ", " + c.note) << c.extra;
    EXPECT_EQ(row.tooltip, title + "\n" + c.note) << c.extra;
  }
}

TEST(AgentRows, TheBarTooltipNamesTheAgent) {
  WidgetSnapshot snapshot;
  snapshot.savedAt = foundation::Date{now - 5};
  // The tooltip has one line per session in snapshot order. The agent stands before the repository
  // and the machine after it, here with a small "on", unlike the row's "On".
  snapshot.sessions = {session("abc", {{"agent", "claude-code"}}), session("box/abc", {{"agent", "codex"}, {"machine", "box"}})};
  const BarSummary summary = summarize(Entry{foundation::Date{now}, snapshot});
  EXPECT_EQ(summary.tooltip,
            "Fix the build — Editing files · Claude Code · web-app · 1 min. ago\n"
            "Fix the build — Editing files · Codex · web-app · on box · 1 min. ago");
}

TEST(RemoteMachineRows, TheRowOfAnotherMachineNamesItWhereALocalRowDoesNot) {
  const std::string title = "Fix the build";
  const std::string on = "On build1";
  const RowReading local = readRow(session("abc", nlohmann::json::object()));
  EXPECT_EQ(local.title, title);
  EXPECT_EQ(local.tooltip, "") << "nothing is cut";
  EXPECT_EQ(local.name.find("On "), std::string::npos) << local.name;

  // Without an agent the note is the machine alone; the repository does not join it, as it does in
  // the agent rows.
  const RowReading remote = readRow(session("build1/abc", {{"machine", "build1"}}));
  EXPECT_EQ(remote.title, title + ", " + on) << "what the pin acts on";
  EXPECT_EQ(remote.name, local.name + ", " + on);
  EXPECT_EQ(remote.tooltip, title + "\n" + on);
  EXPECT_EQ(remote.name.find("Pin"), std::string::npos) << "the button's own label is not the row's";
}

TEST(RemoteMachineRows, TheBarTooltipNamesTheMachine) {
  WidgetSnapshot snapshot;
  snapshot.savedAt = foundation::Date{now - 5};
  // The remote session comes first and the local one second, which shows that the machine's name
  // stays on its own line of the tooltip.
  snapshot.sessions = {session("build1/abc", {{"machine", "build1"}}), session("abc", nlohmann::json::object())};
  const BarSummary summary = summarize(Entry{foundation::Date{now}, snapshot});
  EXPECT_EQ(summary.tooltip,
            "Fix the build — Editing files · web-app · on build1 · 1 min. ago\n"
            "Fix the build — Editing files · web-app · 1 min. ago");
}

}  // namespace
}  // namespace brellan::host
