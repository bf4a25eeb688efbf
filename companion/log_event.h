#pragma once
// One line of a session's event log, reduced to what the snapshot needs.

#include <optional>
#include <string>

#include "platform/foundation/date.h"

namespace brellan::companion {

enum class EventKind {
  other,  // any type the companion does not act on (unknown types included)
  sessionStart,
  sessionResume,
  contextChanged,
  sessionShutdown,
  userMessage,
  turnStart,
  turnEnd,
  abort,
  taskComplete,
  sessionError,
  toolStart,
  toolComplete,
  permissionRequested,
  permissionCompleted,
};

// Where the session works, as `session.start`, `session.resume` and `session.context_changed` tell it.
struct SessionContext {
  std::string repository;  // "owner/name"
  std::string gitRoot;
  std::string cwd;
  friend bool operator==(const SessionContext&, const SessionContext&) = default;
};

struct LogEvent {
  EventKind kind = EventKind::other;
  bool fromSubAgent = false;  // the line has an `agentId`
  std::optional<foundation::Date> timestamp;
  std::optional<SessionContext> context;
  // By kind: the prompt (user.message), the intent (report_intent), the question (ask_user), what a
  // permission asks for (the command, file, path, URL or tool name). Bounded in length.
  std::string text;
  std::string toolName;
  std::string callID;  // toolCallId or requestId
  bool resolvedByHook = false;
  friend bool operator==(const LogEvent&, const LogEvent&) = default;
};

}  // namespace brellan::companion
