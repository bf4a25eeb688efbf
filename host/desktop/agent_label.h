#pragma once
// Which coding agent a session is, as a person reads it ("Claude Code"), from the snapshot's "agent"
// member, which the widget keeps without knowing it.

#include <string>

#include "model/widget_snapshot.h"

namespace brellan::host {

// Empty when the session names no agent (an older companion's snapshot).
std::string agentLabel(const WidgetSnapshot::Session& session);

// "Claude Code · api": the agent and the repository, each part left out when empty.
std::string agentAndRepository(const WidgetSnapshot::Session& session);

}  // namespace brellan::host
