#pragma once
// The widget's states and their words, written once for the views and for `brellan-widget bar`.
// The first that holds decides:
//   1. the companion app has no access to the agent's folder: "Allow access";
//   2. the snapshot is out of date and lists no sessions: "Not running";
//   3. it lists no sessions: "No active sessions";
//   4. the counts: "<n> need you" and "<n> working", each only for a count of at least 1.
// Out of date with sessions, the counts stay and the widget says "Out of date · open the app".

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "model/session_status.h"
#include "timeline/entry.h"

namespace brellan {

enum class WidgetState { accessNeeded, notRunning, empty, counts };

// What a notice state says in place of sessions.
struct StateNotice {
  const char* icon;  // the symbol's name
  const char* title;
  const char* message;
};

// The counts at a glance, first that holds: out of date, some need the user, some work, all done.
enum class Headline { outOfDate, needYou, working, allDone };

// One count as the header's badge and the bar's text say it: "2 need you".
struct CountText {
  std::string text;
  SessionStatus::Kind status;  // the sessions it counts, whose tint a badge may take
};

inline constexpr const char* noSessionsText = "No active sessions";
inline constexpr const char* outOfDateText = "Out of date · open the app";
inline constexpr const char* allDoneText = "all done";

struct EntryState {
  WidgetState state = WidgetState::empty;
  bool stale = false;  // more than 1500 s after the snapshot's save time
  // Of all the snapshot's sessions, also those a view leaves out.
  int needsInputCount = 0;
  int workingCount = 0;
  std::size_t sessionCount = 0;

  // The notice of accessNeeded and notRunning; none otherwise.
  std::optional<StateNotice> notice() const;
  Headline headline() const;
  // The headline as the small widget labels it: "out of date", "need you", "working", "all done".
  const char* headlineLabel() const;
  // "<n> need you", then "<n> working", each only for a count of at least 1.
  std::vector<CountText> countTexts() const;
  // The counts in one line, joined by " · "; "all done" when there are none.
  std::string countsLine() const;
};

// The state of an entry at its own date; the counts are of every session of its snapshot.
EntryState classifyEntry(const Entry& entry);

}  // namespace brellan
