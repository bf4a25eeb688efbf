/*
 * Folds events, one at a time and in log order, into a running summary of the session. Each
 * main-agent event gets the next number, and turn begins and ends store that number, so comparing
 * them tells which came last. Tool calls and permission requests stay in maps from their start
 * until their completion, or until an event that ends them all. Beside many facts the place of the
 * line that gave them is kept.
 */
#include "companion/copilot/session_facts.h"

namespace brellan::companion {
namespace {

// Updates each part by itself: an empty value leaves both the earlier fact and its place, so the
// two keep matching.
void takeContext(SessionFacts& facts, const SessionContext& context, std::uint64_t place) {
  const auto take = [place](std::string& fact, std::uint64_t& factPlace, const std::string& value) {
    if (value.empty()) return;
    fact = value;
    factPlace = place;
  };
  take(facts.repository, facts.places.repository, context.repository);
  take(facts.gitRoot, facts.places.gitRoot, context.gitRoot);
  take(facts.cwd, facts.places.cwd, context.cwd);
}

// Calls of a process that ended can never complete: a resumed session starts with none open.
void forgetOpenCalls(SessionFacts& facts) {
  facts.openTools.clear();
  facts.openPermissions.clear();
  facts.announcedIntentions.clear();
}

// A model answer asks for a handful of calls; a log that never starts them must not grow this.
constexpr std::size_t maxAnnouncedIntentions = 64;

}  // namespace

void foldEvent(SessionFacts& facts, const LogEvent& event, std::uint64_t place) {
  // Returns before the counter moves, so sub-agent lines affect neither the order nor which event
  // counts as first.
  if (event.fromSubAgent) return;
  if (facts.events == 0) facts.started = event.kind == EventKind::sessionStart;
  // Numbers start at 1, which leaves 0 free to mean "none". A prompt folded third and a turn end
  // folded fifth give lastTurnBegin 3 and lastTurnEnd 5.
  const std::uint64_t order = ++facts.events;
  if (event.timestamp) {
    facts.lastTimestamp = event.timestamp;
    facts.places.timestamp = place;
  }
  if (event.context) takeContext(facts, *event.context, place);
  LogPlaces& places = facts.places;

  switch (event.kind) {
    case EventKind::sessionStart:
      if (!event.copilotVersion.empty()) facts.copilotVersion = event.copilotVersion;
      break;
    case EventKind::sessionResume:
    case EventKind::sessionShutdown:
      forgetOpenCalls(facts);
      // Resume shares the clearing above but does not count as the end of a turn.
      if (event.kind == EventKind::sessionShutdown) {
        facts.lastTurnEnd = order;
        places.turnEnd = place;
      }
      break;
    case EventKind::userMessage:
      if (!facts.firstPrompt) {
        facts.firstPrompt = event.text;
        places.firstPrompt = place;
      }
      facts.lastTurnBegin = order;
      places.turnBegin = place;
      // An intent lasts until the next prompt; a turnStart within the same prompt keeps it.
      facts.currentIntent.reset();
      break;
    case EventKind::turnStart:
      facts.lastTurnBegin = order;
      places.turnBegin = place;
      break;
    case EventKind::abort:
      // An interrupt (Esc) stops the agent: nothing it had open will complete or wait any more.
      forgetOpenCalls(facts);
      facts.lastTurnEnd = order;
      places.turnEnd = place;
      break;
    case EventKind::turnEnd:
    case EventKind::taskComplete:
    case EventKind::sessionError:
      facts.lastTurnEnd = order;
      places.turnEnd = place;
      break;
    case EventKind::toolStart:
      if (event.toolName == "report_intent" && !event.text.empty()) {
        facts.currentIntent = event.text;
        places.intent = place;
      }
      if (!event.callID.empty()) {
        OpenCall call{event.toolName, event.text, order, event.activity, false, place};
        if (const auto announced = facts.announcedIntentions.find(event.callID);
            announced != facts.announcedIntentions.end()) {
          // The call's own description wins over the announced summary, and the announcement is
          // used up either way.
          if (call.activity.empty()) call.activity = announced->second;
          facts.announcedIntentions.erase(announced);
        }
        facts.openTools[event.callID] = std::move(call);
      }
      break;
    case EventKind::toolComplete:
      facts.openTools.erase(event.callID);
      // Matters when the completion arrives without its start having been folded; otherwise the
      // start has already removed the announcement.
      facts.announcedIntentions.erase(event.callID);
      break;
    case EventKind::assistantMessage:
      // Calls announced and never started are forgotten rather than kept for ever.
      if (facts.announcedIntentions.size() + event.intentions.size() > maxAnnouncedIntentions) {
        // With 60 held and 5 arriving, 65 exceeds 64, so the 60 are dropped and the 5 kept.
        facts.announcedIntentions.clear();
      }
      for (const ToolIntention& intention : event.intentions) {
        // Bounds a single answer that alone brings more than 64 intentions: the rest are ignored.
        if (facts.announcedIntentions.size() >= maxAnnouncedIntentions) break;
        facts.announcedIntentions[intention.callID] = intention.summary;
      }
      break;
    case EventKind::humanResponse:
      // The call is marked rather than erased, since it stays open until its toolComplete; an
      // answer to an unknown call is ignored.
      if (const auto call = facts.openTools.find(event.callID); call != facts.openTools.end()) call->second.answered = true;
      break;
    case EventKind::permissionRequested:
      // A request a hook resolved is never recorded as waiting. Those without an id are left out
      // too, as they would all share one key.
      if (!event.resolvedByHook && !event.callID.empty()) {
        facts.openPermissions[event.callID] = OpenCall{"", event.text, order, event.activity, false, place};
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
