#pragma once
// The widget's identity towards the host: the widget declaration uses it, and the pin intent
// asks the host to reload the timelines of this kind and no other.

namespace brellan {

inline constexpr const char* widgetKind = "BrellanSessions";

}  // namespace brellan
