#pragma once
// The agents the companion follows, by the names the snapshot, the options and the pins use.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/widget_snapshot.h"

namespace brellan::companion {

inline constexpr std::string_view copilotAgent = "copilot";
inline constexpr std::string_view claudeCodeAgent = "claude-code";
inline constexpr std::string_view codexAgent = "codex";
inline constexpr std::string_view geminiAgent = "gemini";

// Every agent, in the order the options list them.
const std::vector<std::string_view>& knownAgents();

// The name a person reads ("Claude Code"); the name itself for an agent not known.
std::string agentDisplayName(std::string_view agent);

// A comma-separated list of agent names, each known and given once; absent (with `problem` set)
// otherwise.
std::optional<std::vector<std::string>> parseAgentList(std::string_view text, std::string& problem);

// The row with its "agent" member set (other unknown members kept).
WidgetSnapshot::Session withAgent(WidgetSnapshot::Session session, std::string_view agent);
// The row's "agent" member; empty when it has none.
std::string agentOf(const WidgetSnapshot::Session& session);

// The key of a session's pin. A Copilot session's is its id, as the pin state file always held, so
// that the file stays readable by an older companion; another agent's is "<agent>:<id>", so that two
// agents' sessions never share a pin.
std::string pinKey(std::string_view agent, const std::string& id);
std::string pinKeyOf(const WidgetSnapshot::Session& session);

}  // namespace brellan::companion
