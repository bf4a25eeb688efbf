/*
 * Turns a session's extra JSON into a short agent name and joins it with the repository; an empty
 * string stands for a missing part, which is how the join knows to drop the separator.
 */
#include "host/desktop/agent_label.h"

#include "host/desktop/one_line_reading.h"

namespace brellan::host {

std::string agentLabel(const WidgetSnapshot::Session& session) {
  if (session.extra.empty()) return {};
  const nlohmann::json extra = session.extra.toObject();
  const auto agent = extra.find("agent");
  // An agent that is not a string, such as a number, counts as no agent.
  if (agent == extra.end() || !agent->is_string()) return {};
  const std::string name = agent->get<std::string>();
  if (name == "copilot") return "Copilot";
  if (name == "claude-code") return "Claude Code";
  if (name == "codex") return "Codex";
  if (name == "gemini") return "Gemini";
  // A newer companion's agent: its name as written, read as one bounded line.
  return readAsOneLine(name.substr(0, 40));
}

std::string agentAndRepository(const WidgetSnapshot::Session& session) {
  const std::string agent = agentLabel(session);
  const std::string repo = readAsOneLine(session.repo);
  if (agent.empty()) return repo;
  return repo.empty() ? agent : agent + " · " + repo;
}

}  // namespace brellan::host
