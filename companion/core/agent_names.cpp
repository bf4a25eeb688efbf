/*
 * Keeps the agents' names and carries a session's agent inside its row's unknown members, as JSON
 * text. withAgent writes the member, agentOf finds it again by searching that text, and pinKeyOf
 * builds a pin's key from what agentOf gives. The search relies on the compact form written here,
 * with no space after the colon.
 */
#include "companion/core/agent_names.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace brellan::companion {

const std::vector<std::string_view>& knownAgents() {
  static const std::vector<std::string_view> agents{copilotAgent, claudeCodeAgent, codexAgent, geminiAgent};
  return agents;
}

std::string agentDisplayName(std::string_view agent) {
  if (agent == copilotAgent) return "Copilot";
  if (agent == claudeCodeAgent) return "Claude Code";
  if (agent == codexAgent) return "Codex";
  if (agent == geminiAgent) return "Gemini";
  return std::string(agent);
}

// Names are matched exactly, without trimming: "codex,codex" gives one entry, while an empty text,
// "codex," or a space after a comma is refused for the whole list.
std::optional<std::vector<std::string>> parseAgentList(std::string_view text, std::string& problem) {
  std::vector<std::string> agents;
  while (true) {
    const auto comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    const auto& known = knownAgents();
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      problem = "expects a comma-separated list of copilot, claude-code, codex and gemini, got '" + std::string(name) + "'";
      return std::nullopt;
    }
    if (std::find(agents.begin(), agents.end(), name) == agents.end()) agents.emplace_back(name);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return agents;
}

WidgetSnapshot::Session withAgent(WidgetSnapshot::Session session, std::string_view agent) {
  // With no other members there is nothing to parse or merge: the text is put together directly,
  // and dump() adds the quotes and any escapes.
  if (session.extra.empty()) {
    std::string text = nlohmann::json(std::string(agent)).dump();
    session.extra = UnknownMembers("\"agent\":" + text);
    return session;
  }
  // Other members are parsed first, so that an agent already there is replaced instead of being
  // written twice.
  nlohmann::json extra = session.extra.empty() ? nlohmann::json::object() : session.extra.toObject();
  extra["agent"] = std::string(agent);
  session.extra = UnknownMembers::fromObject(extra);
  return session;
}

std::string agentOf(const WidgetSnapshot::Session& session) {
  // Written by withAgent (or kept from a peer's line) as compact JSON text: found without parsing it all.
  const std::string_view text = session.extra.text();
  constexpr std::string_view key = "\"agent\":\"";
  for (auto at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
    // A key, not the tail of a string value: at the start or after a member's comma.
    if (at != 0 && text[at - 1] != ',') continue;
    const auto begin = at + key.size();
    const auto end = text.find('"', begin);
    if (end == std::string_view::npos) return {};
    const std::string_view name = text.substr(begin, end - begin);
    // A backslash means the name holds an escape, so the quote found may not be its end; such a
    // name counts as none.
    if (name.find('\\') != std::string_view::npos) return {};
    return std::string(name);
  }
  return {};
}

std::string pinKey(std::string_view agent, const std::string& id) {
  // A row without an agent is keyed as Copilot's, by the bare id; "codex" with id "42" gives
  // "codex:42".
  if (agent.empty() || agent == copilotAgent) return id;
  return std::string(agent) + ":" + id;
}

std::string pinKeyOf(const WidgetSnapshot::Session& session) { return pinKey(agentOf(session), session.id); }

}  // namespace brellan::companion
