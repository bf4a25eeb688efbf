#pragma once
// What a Claude Code transcript (projects/<key>/<session id>.jsonl) has told so far, folded one line
// at a time, and the live registry entry (sessions/<pid>.json) of an interactive session.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "companion/core/json_line.h"
#include "platform/foundation/date.h"

namespace brellan::companion::claude_code {

struct OpenToolCall {
  std::string name;
  std::string question;     // AskUserQuestion: its first question
  std::string description;  // input.description (a shell call's own phrase of what it does)
  std::string command;      // input.command
  std::uint64_t order = 0;
};

struct TranscriptFacts {
  std::uint64_t order = 0;  // lines of the main conversation folded, which orders them
  std::string firstPrompt;
  std::string aiTitle;
  std::string customTitle;
  std::string cwd;  // of the latest conversation line
  bool headless = false;  // written by `claude -p` or the SDK: no registry entry ever tells of it
  std::uint64_t lastTurnBegin = 0;  // a prompt or a tool's result
  std::uint64_t lastTurnEnd = 0;    // turn_duration or an interruption
  std::map<std::string, OpenToolCall> openCalls;  // by tool_use id
  std::string latestToolName;
  std::string latestDescription;
  // The latest to-do list (TodoWrite): its counts and the activeForm of the item in progress.
  std::int64_t todosDone = 0;
  std::int64_t todosTotal = 0;
  std::string todoInProgress;
  std::optional<foundation::Date> lastTimestamp;
};

// Folds one line in. Sub-agent lines and lines that are not JSON objects change nothing.
class TranscriptFolder {
 public:
  void fold(TranscriptFacts& facts, std::string_view line);

 private:
  JsonLineParser parser_;
};

struct RegistryEntry {
  pid_t pid = 0;
  std::string sessionId;
  std::optional<std::uint64_t> procStart;
  std::string status;      // "busy", "waiting", "idle"
  std::string waitingFor;  // "permission prompt", "input needed"
  std::string name;
  std::string nameSource;
  std::optional<foundation::Date> updatedAt;
};

// A registry file's entry; absent when it is not one (no pid or no session id).
std::optional<RegistryEntry> parseRegistryEntry(std::string_view text);

}  // namespace brellan::companion::claude_code
