#pragma once
// The machine a session runs on, when it is not this one: the companion names a remote machine's
// sessions with a `machine` member (an extra member, kept like any other).

#include <optional>
#include <string>

#include "model/widget_snapshot.h"

namespace brellan {

// The `machine` member when it is a non-empty string; absent for this machine's sessions.
std::optional<std::string> machineOf(const WidgetSnapshot::Session& session);

}  // namespace brellan
