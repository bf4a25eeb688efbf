#include "model/session_agent.h"

namespace brellan {

std::optional<std::string> agentNameOf(const WidgetSnapshot::Session& session) {
  // Most sessions of older snapshots carry no extra member at all: nothing is parsed for them.
  if (session.extra.empty() || session.extra.text().find("\"agent\"") == std::string_view::npos) return std::nullopt;
  const nlohmann::json members = session.extra.toObject();
  const auto found = members.find("agent");
  if (found == members.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) return std::nullopt;
  const std::string& agent = found->get_ref<const std::string&>();
  if (agent == "copilot") return "Copilot";
  if (agent == "claude-code") return "Claude Code";
  if (agent == "codex") return "Codex";
  if (agent == "gemini") return "Gemini";
  std::string cut = agent.substr(0, 40);
  while (!cut.empty() && (static_cast<unsigned char>(cut.back()) & 0xC0) == 0x80) cut.pop_back();  // a cut character
  if (!cut.empty() && static_cast<unsigned char>(cut.back()) >= 0xC0) cut.pop_back();
  return cut;
}

}  // namespace brellan
