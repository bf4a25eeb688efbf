/*
 * Reduces a timeline entry to one EntryState, then derives the widget's words from it.
 * classifyEntry walks the snapshot once; the methods read only the stored fields and need no
 * sessions. The headline and the counts do not look at the state field, so an entry without
 * sessions still has the counts line "all done".
 */
#include "views/widget_state.h"

#include "views/widget_inputs.h"

namespace brellan {

EntryState classifyEntry(const Entry& entry) {
  const WidgetSnapshot& snapshot = entry.snapshot;
  EntryState state;
  state.stale = isStale(entry);
  state.sessionCount = snapshot.sessions.size();
  for (const auto& session : snapshot.sessions) {
    if (session.status == SessionStatus::needsInput) ++state.needsInputCount;
    if (session.status == SessionStatus::working) ++state.workingCount;
  }
  // Missing access wins even over listed sessions, and an unset needsAccess counts as no need. The
  // stale test must precede the plain empty one, or notRunning could never be reached.
  if (snapshot.needsAccess.value_or(false)) {
    state.state = WidgetState::accessNeeded;
  } else if (state.stale && snapshot.sessions.empty()) {
    state.state = WidgetState::notRunning;
  } else if (snapshot.sessions.empty()) {
    state.state = WidgetState::empty;
  } else {
    state.state = WidgetState::counts;
  }
  return state;
}

std::optional<StateNotice> EntryState::notice() const {
  switch (state) {
    case WidgetState::accessNeeded: return StateNotice{"lock", "Allow access", "Open Brellan and choose your .copilot folder."};
    case WidgetState::notRunning: return StateNotice{"moon.zzz", "Not running", "Open Brellan to see your sessions."};
    case WidgetState::empty:
    case WidgetState::counts: break;
  }
  return std::nullopt;
}

// Staleness outranks the counts here but not in countTexts: a stale entry with 2 waiting sessions
// has the headline outOfDate and the counts line "2 need you".
Headline EntryState::headline() const {
  if (stale) return Headline::outOfDate;
  if (needsInputCount >= 1) return Headline::needYou;
  if (workingCount >= 1) return Headline::working;
  return Headline::allDone;
}

const char* EntryState::headlineLabel() const {
  switch (headline()) {
    case Headline::outOfDate: return "out of date";
    case Headline::needYou: return "need you";
    case Headline::working: return "working";
    case Headline::allDone: break;
  }
  return allDoneText;
}

std::vector<CountText> EntryState::countTexts() const {
  std::vector<CountText> texts;
  if (needsInputCount >= 1) texts.push_back({std::to_string(needsInputCount) + " need you", SessionStatus::needsInput});
  if (workingCount >= 1) texts.push_back({std::to_string(workingCount) + " working", SessionStatus::working});
  return texts;
}

std::string EntryState::countsLine() const {
  std::string line;
  for (const CountText& count : countTexts()) line += (line.empty() ? "" : " · ") + count.text;
  return line.empty() ? allDoneText : line;
}

}  // namespace brellan
