#include "model/session_machine.h"

namespace brellan {

std::optional<std::string> machineOf(const WidgetSnapshot::Session& session) {
  // Most sessions carry no extra member at all: nothing is parsed for them.
  if (session.extra.empty() || session.extra.text().find("\"machine\"") == std::string_view::npos) return std::nullopt;
  const nlohmann::json members = session.extra.toObject();
  const auto found = members.find("machine");
  if (found == members.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) return std::nullopt;
  return found->get<std::string>();
}

}  // namespace brellan
