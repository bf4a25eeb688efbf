#pragma once
// `brellan-companion list --explain`: each listed row with, under each field, the file and line
// that gave it, so that a row that reads wrong can be traced to what the CLI wrote.

#include <filesystem>
#include <string>
#include <vector>

#include "companion/copilot/session_mapping.h"
#include "model/widget_snapshot.h"

namespace brellan::companion {

// The text of one row; places in events.jsonl are told as line numbers, counted in the folder's log.
std::string explainRow(const WidgetSnapshot::Session& row, const std::vector<FieldSource>& sources,
                       const std::filesystem::path& sessionFolder);

// The text of a row whose source keeps no file and line per field (Claude Code, Codex CLI, Gemini
// CLI): its fields under a line naming the agent, so that every listed row is shown.
std::string explainUntracedRow(const WidgetSnapshot::Session& row, const std::string& agentName);

}  // namespace brellan::companion
