#pragma once
// From what a session's files tell to the session's row in the snapshot.

#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "companion/copilot/session_facts.h"
#include "companion/copilot/todo_counts.h"
#include "companion/copilot/workspace_file.h"
#include "model/session_status.h"
#include "model/widget_snapshot.h"

namespace brellan::companion {

struct SessionSources {
  const SessionFacts& log;
  bool logSkippedMiddle = false;  // the log's context may be older than the workspace file's
  WorkspaceFacts workspace;
  TodoCounts todos;
  bool alive = false;  // a process holding a lock file of the session runs
  // A CLI has it open but has taken no lock yet: nothing it does is in the log until its first
  // prompt there, so the log's last turn, whatever it says, is not running.
  bool openBeforePrompt = false;
  std::optional<foundation::Date> folderTime;  // the session's time while its log has no event
};

// Where a field of a row came from, for `list --explain`.
struct FieldSource {
  std::string field;
  std::string file;         // in the session's folder; empty when no file gave it
  std::uint64_t place = 0;  // in events.jsonl: the line's byte offset plus one; 0 otherwise
  std::string detail;
};

// The session's row, `pinned` left absent (the pin state is applied when the snapshot is put
// together). With `explanation`, also where each field came from.
WidgetSnapshot::Session describeSession(const std::string& id, const SessionSources& sources,
                                        std::vector<FieldSource>* explanation = nullptr);

}  // namespace brellan::companion
