#pragma once
// What a session's event log has told so far, folded one event at a time.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "companion/copilot/log_event.h"

namespace brellan::companion {

// A tool call or permission request that waits for its completion.
struct OpenCall {
  std::string toolName;  // empty for a permission request
  std::string text;      // the question of ask_user, what a permission asks for
  std::uint64_t order = 0;
  // What the call does: its `arguments.description`, else the model's `intentionSummary` of it;
  // for a permission, its `intention`.
  std::string activity;
  bool answered = false;  // the user's answer is recorded; the call only has to finish
  std::uint64_t place = 0;  // where its start is in the log (see LogPlaces)
};

// Where in the log each fact was read, for `list --explain`: the byte offset of its line plus one
// (0: not known).
struct LogPlaces {
  std::uint64_t firstPrompt = 0;
  std::uint64_t repository = 0;
  std::uint64_t gitRoot = 0;
  std::uint64_t cwd = 0;
  std::uint64_t turnBegin = 0;
  std::uint64_t turnEnd = 0;
  std::uint64_t intent = 0;
  std::uint64_t timestamp = 0;
};

struct SessionFacts {
  bool started = false;  // the log's first line is `session.start`
  std::uint64_t events = 0;  // main-agent events folded, which orders them
  std::optional<std::string> firstPrompt;
  std::string repository;  // the latest context's, each kept apart: a context may lack one
  std::string gitRoot;
  std::string cwd;
  std::uint64_t lastTurnBegin = 0;  // order of the last user.message or assistant.turn_start (0: none)
  std::uint64_t lastTurnEnd = 0;    // order of the last turn_end, abort, task_complete or session.error
  std::map<std::string, OpenCall> openTools;        // by toolCallId
  std::map<std::string, OpenCall> openPermissions;  // by requestId
  std::optional<std::string> currentIntent;  // of the current turn (report_intent, old logs)
  // The model's `intentionSummary` of each call it asked for whose start is not logged yet.
  std::map<std::string, std::string> announcedIntentions;
  std::string copilotVersion;  // of session.start
  std::optional<foundation::Date> lastTimestamp;
  LogPlaces places;
};

// Folds one line's event in. Sub-agent events are ignored; the first event decides `started`.
// `place` is where the event's line is (its byte offset plus one; 0 when not known).
void foldEvent(SessionFacts& facts, const LogEvent& event, std::uint64_t place = 0);

}  // namespace brellan::companion
