/*
 * Turns one timeline entry into a single JSON line for a desktop shell. The summary shared with
 * the other bar formats supplies the class, the text and any notice, while the entry's
 * classification supplies the counts and decides whether sessions are listed. When they are not,
 * the counts are zero, the array is empty and the message carries the notice.
 */
#include "host/cli/bar_feed.h"

#include <nlohmann/json.hpp>

#include "host/cli/bar_summary.h"
#include "host/logic/one_line_reading.h"
#include "platform/widgetkit/relative_time.h"
#include "views/status_palette.h"
#include "views/widget_state.h"

namespace brellan::host {
namespace {

// A session with done 3 and total 5 gives "3/5"; a total below 1 gives an empty progress.
nlohmann::json sessionObject(const WidgetSnapshot::Session& session, foundation::Date now) {
  return {{"id", session.id},
          {"pinned", session.pinned.value_or(false)},
          {"title", readAsOneLine(session.title)},
          {"status", readAsOneLine(statusLabel(session))},
          {"repo", readAsOneLine(session.repo)},
          {"progress", session.total >= 1 ? std::to_string(session.done) + "/" + std::to_string(session.total) : ""},
          {"time", widgetkit::relativeTimeText(session.updatedAt, now)},
          {"question", session.question ? readAsOneLine(*session.question) : ""}};
}

}  // namespace

std::string feedLine(const Entry& entry) {
  const BarSummary summary = summarize(entry);
  const EntryState state = classifyEntry(entry);
  const WidgetSnapshot& snapshot = entry.snapshot;
  const bool listsSessions = state.state == WidgetState::counts;
  // Made an array explicitly, so that no sessions prints as [] and not null.
  nlohmann::json sessions = nlohmann::json::array();
  if (listsSessions) {
    for (const auto& session : snapshot.sessions) sessions.push_back(sessionObject(session, entry.date));
  }
  const bool stale = listsSessions && state.stale;
  std::string message;
  if (stale) {
    // The summary's tooltip also holds the session lines here, and those already go out as
    // objects.
    message = outOfDateText;
  } else if (!listsSessions) {
    message = summary.tooltip;
  }
  // Invalid UTF-8 is replaced on output; the default handler would throw.
  return nlohmann::json{{"state", summary.cssClass},
                        {"text", summary.text},
                        {"message", message},
                        {"needYou", listsSessions ? state.needsInputCount : 0},
                        {"working", listsSessions ? state.workingCount : 0},
                        {"stale", stale},
                        {"sessions", std::move(sessions)}}
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace brellan::host
