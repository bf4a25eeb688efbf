#pragma once
// How a session's status looks: its tint for a colour scheme, and the short label that opens a row's
// second line.

#include "model/session_status.h"
#include "model/widget_snapshot.h"
#include "platform/ui/view/color.h"
#include "platform/ui/view/environment_values.h"

#include <string>
#include <string_view>

namespace brellan {

// The status tint: only the dark scheme takes the dark value. Unknown statuses get Color.secondary,
// which follows the scheme by itself.
ui::Color statusColor(SessionStatus::Kind status, ui::ColorScheme scheme);

// working shows the session's activity unchanged; needsInput "Needs you"; idle "Done"; closed and any
// other status "Closed". Shown verbatim, never looked up for translation.
std::string statusLabel(const WidgetSnapshot::Session& session);
std::string statusLabel(SessionStatus::Kind status, std::string_view activity);

}  // namespace brellan
