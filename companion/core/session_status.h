#pragma once
// The statuses a source gives its rows.

#include "model/session_status.h"

namespace brellan::companion {

inline constexpr SessionStatus::Kind statusNeedsInput = SessionStatus::needsInput;
inline constexpr SessionStatus::Kind statusWorking = SessionStatus::working;
inline constexpr SessionStatus::Kind statusIdle = SessionStatus::idle;
inline constexpr SessionStatus::Kind statusClosed = SessionStatus::closed;

}  // namespace brellan::companion
