// A session of another machine (the companion's `machine` member) as the desktop reads it: the
// widget's own row view, laid out, gives assistive technology and the tooltip the machine's name,
// while a local row reads as before; the bar's tooltip names the machine too.

#include <gtest/gtest.h>

#include <string>

#include "host/cli/bar_summary.h"
#include "host/logic/row_reading.h"
#include "platform/ui/view/text.h"
#include "platform/widgetkit/widget_render.h"
#include "views/row.h"

namespace brellan::host {
namespace {

constexpr double now = 800000000;

WidgetSnapshot::Session session(const std::string& id, const char* machine) {
  WidgetSnapshot::Session made;
  made.id = id;
  made.title = "Fix the build";
  made.repo = "web-app";
  made.status = SessionStatus::working;
  made.activity = "Editing files";
  made.updatedAt = foundation::Date{now - 60};
  if (machine != nullptr) made.extra = UnknownMembers::fromObject({{"machine", machine}});
  return made;
}

RowReading readRow(const WidgetSnapshot::Session& s) {
  const Row row(s, false, foundation::Date{now});
  const widgetkit::WidgetLayout layout = widgetkit::layoutWidget(ui::View(row), widgetkit::WidgetEnvironment{});
  const auto rows = rowsOfButtons(widgetkit::widgetAccessibility(layout), widgetkit::widgetButtons(layout).size());
  EXPECT_EQ(rows.size(), 1u);
  return rows.empty() || !rows[0] ? RowReading{} : *rows[0];
}

TEST(RemoteMachineRows, TheRowOfAnotherMachineNamesItWhereALocalRowDoesNot) {
  const std::string title = "Fix the build";
  const std::string on = "On build1";
  const RowReading local = readRow(session("abc", nullptr));
  EXPECT_EQ(local.title, title);
  EXPECT_EQ(local.tooltip, "") << "nothing is cut";
  EXPECT_EQ(local.name.find("On "), std::string::npos) << local.name;

  const RowReading remote = readRow(session("build1/abc", "build1"));
  EXPECT_EQ(remote.title, title + ", " + on) << "what the pin acts on";
  EXPECT_EQ(remote.name, local.name + ", " + on);
  EXPECT_EQ(remote.tooltip, title + "\n" + on);
  EXPECT_EQ(remote.name.find("Pin"), std::string::npos) << "the button's own label is not the row's";
}

TEST(RemoteMachineRows, TheBarTooltipNamesTheMachine) {
  WidgetSnapshot snapshot;
  snapshot.savedAt = foundation::Date{now - 5};
  snapshot.sessions = {session("build1/abc", "build1"), session("abc", nullptr)};
  const BarSummary summary = summarize(Entry{foundation::Date{now}, snapshot});
  EXPECT_EQ(summary.tooltip,
            "Fix the build — Editing files · web-app · on build1 · 1 min. ago\n"
            "Fix the build — Editing files · web-app · 1 min. ago");
}

}  // namespace
}  // namespace brellan::host
