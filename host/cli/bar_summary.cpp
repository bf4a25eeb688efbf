#include "host/cli/bar_summary.h"

#include <glib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/logic/one_line_reading.h"
#include "model/session_agent.h"
#include "model/session_machine.h"
#include "platform/ui/view/color.h"
#include "platform/widgetkit/relative_time.h"
#include "views/status_palette.h"
#include "views/widget_state.h"

namespace brellan::host {
namespace {

// "Claude Code · api": the agent with the repository, each left out when it is not known.
std::string agentAndRepository(const WidgetSnapshot::Session& session) {
  const std::string repo = readAsOneLine(session.repo);
  const auto agent = agentNameOf(session);
  if (!agent) return repo;
  return repo.empty() ? readAsOneLine(*agent) : readAsOneLine(*agent) + " · " + repo;
}

std::string sessionLine(const WidgetSnapshot::Session& session, foundation::Date now) {
  // A status bar draws its tooltip whole: each of the session's texts is one bounded line.
  // The agent goes with the repository: "Claude Code · api".
  std::string line = readAsOneLine(session.title) + " — " + readAsOneLine(statusLabel(session)) + " · " +
                     agentAndRepository(session);
  if (const auto machine = machineOf(session)) line += " · on " + readAsOneLine(*machine);
  if (session.total >= 1) line += " · " + std::to_string(session.done) + "/" + std::to_string(session.total);
  const std::string time = widgetkit::relativeTimeText(session.updatedAt, now);
  if (!time.empty()) line += " · " + time;
  if (session.question) line += "\n    " + readAsOneLine(*session.question);
  return line;
}

// GLib returns a newly allocated string, so it is copied and then freed here.
std::string markupEscaped(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
  std::string result(escaped);
  g_free(escaped);
  return result;
}

std::string hexColor(const ui::Color& color) {
  const ui::Rgba rgba = color.resolve(ui::ColorScheme::dark);
  // Clamping keeps each component within two hex digits, so the text fits its 8 bytes: "#", six
  // digits and the terminator. A component of 0.5 gives 127.5, rounded to 128, or 80 in hex.
  auto byte = [](double component) { return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255)); };
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(rgba.r), byte(rgba.g), byte(rgba.b));
  return text;
}

// A bar is usually dark: the dark scheme's tint for sessions that need the user, else the bar's own.
std::string i3blocksColor(const BarSummary& summary) {
  return summary.cssClass == "needs-you" ? hexColor(statusColor(SessionStatus::needsInput, ui::ColorScheme::dark)) : "";
}

}  // namespace

BarSummary summarize(const Entry& entry) {
  const WidgetSnapshot& snapshot = entry.snapshot;
  // The widget's own states, in its order, with its words.
  const EntryState state = classifyEntry(entry);
  if (const auto said = state.notice()) return {said->title, said->message, "not-running"};
  if (state.state == WidgetState::empty) return {noSessionsText, noSessionsText, "idle"};

  BarSummary summary;
  summary.text = state.countsLine();
  if (state.stale) summary.tooltip = outOfDateText;
  // A status bar lays its tooltip out whole: past the cap, one line tells how many more there are.
  std::size_t listed = 0;
  for (const auto& session : snapshot.sessions) {
    if (listed == maxTooltipSessions) {
      summary.tooltip += "\n+" + std::to_string(snapshot.sessions.size() - listed) + " more";
      break;
    }
    if (!summary.tooltip.empty()) summary.tooltip += '\n';
    summary.tooltip += sessionLine(session, entry.date);
    ++listed;
  }
  switch (state.headline()) {
    case Headline::outOfDate: summary.cssClass = "stale"; break;
    case Headline::needYou: summary.cssClass = "needs-you"; break;
    case Headline::working: summary.cssClass = "working"; break;
    case Headline::allDone: summary.cssClass = "idle"; break;
  }
  return summary;
}

std::string formatBar(const BarSummary& summary, BarFormat format) {
  switch (format) {
    case BarFormat::waybar:
      // Markup is escaped first and JSON second, since the bar undoes them in the opposite order.
      // The tooltip's newlines become JSON escapes, which keeps the output on one line, and the
      // replace handler substitutes invalid UTF-8 where dump would otherwise throw.
      return nlohmann::json{{"text", markupEscaped(summary.text)},
                            {"tooltip", markupEscaped(summary.tooltip)},
                            {"class", summary.cssClass},
                            {"alt", summary.cssClass}}
          .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // i3blocks reads full text, short text and colour by line position, so the third line stays,
    // empty, when there is no colour.
    case BarFormat::i3blocks: return summary.text + "\n" + summary.text + "\n" + i3blocksColor(summary);
    case BarFormat::i3blocksFollow: {
      nlohmann::json block{{"full_text", summary.text}, {"short_text", summary.text}};
      // Here the key is omitted instead, as JSON members do not depend on position.
      if (const std::string color = i3blocksColor(summary); !color.empty()) block["color"] = color;
      return block.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    case BarFormat::plain: return summary.text;
  }
  return summary.text;
}

}  // namespace brellan::host
