/*
 * Folds log events one at a time into the facts, without looking back at earlier lines. Each
 * main-agent event takes the next number from `events`, and turn marks and open calls store it, so
 * comparing two numbers tells which came later. Events must therefore arrive in log order.
 */
#include "companion/session_facts.h"

namespace brellan::companion {
namespace {

void takeContext(SessionFacts& facts, const SessionContext& context) {
  if (!context.repository.empty()) facts.repository = context.repository;
  if (!context.gitRoot.empty()) facts.gitRoot = context.gitRoot;
  if (!context.cwd.empty()) facts.cwd = context.cwd;
}

// Calls of a process that ended can never complete: a resumed session starts with none open.
void forgetOpenCalls(SessionFacts& facts) {
  facts.openTools.clear();
  facts.openPermissions.clear();
}

}  // namespace

void foldEvent(SessionFacts& facts, const LogEvent& event) {
  if (event.fromSubAgent) return;
  // Has to come before the count goes up, or no event would be seen as the first.
  if (facts.events == 0) facts.started = event.kind == EventKind::sessionStart;
  const std::uint64_t order = ++facts.events;
  if (event.timestamp) facts.lastTimestamp = event.timestamp;
  if (event.context) takeContext(facts, *event.context);

  switch (event.kind) {
    case EventKind::sessionResume:
    case EventKind::sessionShutdown:
      forgetOpenCalls(facts);
      // A turn begun at 7 and cut off by a shutdown at 9 thus has an end later than its beginning.
      if (event.kind == EventKind::sessionShutdown) facts.lastTurnEnd = order;
      break;
    case EventKind::userMessage:
      if (!facts.firstPrompt) facts.firstPrompt = event.text;
      facts.lastTurnBegin = order;
      // The old intent belongs to the turn before this prompt; a turnStart alone keeps it.
      facts.currentIntent.reset();
      break;
    case EventKind::turnStart:
      facts.lastTurnBegin = order;
      break;
    case EventKind::turnEnd:
    case EventKind::abort:
    case EventKind::taskComplete:
    case EventKind::sessionError:
      facts.lastTurnEnd = order;
      break;
    case EventKind::toolStart:
      if (event.toolName == "report_intent" && !event.text.empty()) facts.currentIntent = event.text;
      if (!event.callID.empty()) facts.openTools[event.callID] = OpenCall{event.toolName, event.text, order};
      break;
    case EventKind::toolComplete:
      // An id that is not open, such as that of a call started in a skipped part of the log,
      // changes nothing.
      facts.openTools.erase(event.callID);
      break;
    case EventKind::permissionRequested:
      // Without an id, no completion could ever close the request.
      if (!event.resolvedByHook && !event.callID.empty()) {
        facts.openPermissions[event.callID] = OpenCall{"", event.text, order};
      }
      break;
    case EventKind::permissionCompleted:
      facts.openPermissions.erase(event.callID);
      break;
    default:
      break;
  }
}

}  // namespace brellan::companion
