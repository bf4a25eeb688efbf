#pragma once
// One line of a session's event log, reduced to what the snapshot needs.

#include <optional>
#include <string>
#include <vector>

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
  assistantMessage,  // the model's answer: its tool requests say what each call is for
  humanResponse,     // the user answered an ask_user or exit_plan_mode call
};

// What the model said one tool call of its answer is for (`toolRequests[].intentionSummary`).
struct ToolIntention {
  std::string callID;
  std::string summary;
  friend bool operator==(const ToolIntention&, const ToolIntention&) = default;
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
  // What a tool call says it does (`arguments.description`), or why a permission is asked
  // (`permissionRequest.intention`).
  std::string activity;
  std::vector<ToolIntention> intentions;  // of an assistant.message
  std::string copilotVersion;             // of a session.start
  std::string toolName;
  std::string callID;  // toolCallId or requestId
  bool resolvedByHook = false;
  friend bool operator==(const LogEvent&, const LogEvent&) = default;
};

}  // namespace brellan::companion
