#pragma once
// Which coding agent a session is, as a person reads it ("Claude Code"): the companion names each
// session's agent with an `agent` member (an extra member, kept like any other).

#include <optional>
#include <string>

#include "model/widget_snapshot.h"

namespace brellan {

// The agent's name to read; absent when the session names none (an older companion's snapshot). An
// agent this build does not know is named as written, cut to 40 bytes.
std::optional<std::string> agentNameOf(const WidgetSnapshot::Session& session);

}  // namespace brellan
