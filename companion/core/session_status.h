#pragma once
// The four statuses a row can have, as the snapshot writes them.

namespace brellan::companion {

inline constexpr const char* statusNeedsInput = "needsInput";
inline constexpr const char* statusWorking = "working";
inline constexpr const char* statusIdle = "idle";
inline constexpr const char* statusClosed = "closed";

}  // namespace brellan::companion
