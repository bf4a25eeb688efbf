#pragma once
// A session's status as the views use it, read once from the snapshot's keyword (which the model keeps as
// written, for the round trip). Keywords are compared exactly: "working", "needsInput", "idle"; anything
// else, the empty string included, is `other`.

#include "model/widget_snapshot.h"

#include <string_view>

namespace brellan {

enum class SessionStatus { working, needsInput, idle, other };

SessionStatus sessionStatus(std::string_view keyword);
inline SessionStatus statusOf(const WidgetSnapshot::Session& session) { return sessionStatus(session.status); }

}  // namespace brellan
