#pragma once
// `brellan-widget bar --format json`: everything a desktop shell's own indicator needs to draw the
// widget's summary and list its sessions, as one JSON object on one line. Unlike the Waybar form, no
// text is escaped for markup (the reader shows them as plain text) and each session carries its id,
// so that the reader can press its pin with `brellan-widget pin ID`.

#include <string>

#include "timeline/entry.h"

namespace brellan::host {

// {"state", "text", "message", "needYou", "working", "stale",
//  "sessions": [{"id", "pinned", "title", "status", "repo", "progress", "time", "question"}]}
// state is the bar's class ("needs-you", "working", "idle", "stale", "not-running"); text is the bar's
// text; message is what the widget says in place of sessions, or "Out of date · open the app" above
// them (empty when neither). Session texts are one bounded line each, as the bar's tooltip reads them;
// the id is exact. progress is "3/5" or empty; time is the relative time as the widget words it at the
// entry's date; question is empty when the session asks nothing.
std::string feedLine(const Entry& entry);

}  // namespace brellan::host
