#pragma once
// An entry and a timeline as JSON: what the command line prints for the provider's answers, and the
// entry it reads back (`render --entry FILE`). Snapshots use the widget's own encoding (the snapshot
// file's format).
//   entry:    {"date":D,"snapshot":{...}}
//   timeline: {"entries":[entry,entry],"policy":{"after":D}}

#include <optional>
#include <ostream>
#include <string>

#include "model/json_refusal.h"
#include "platform/widgetkit/timeline.h"
#include "timeline/entry.h"

namespace brellan {

// Absent when the snapshot cannot be encoded.
std::optional<std::string> entryJSON(const Entry& entry);
// The same written to `out` as it is made, without the whole text in memory; false (having written
// nothing when the first snapshot fails) when a snapshot cannot be encoded.
bool writeEntryJSON(std::ostream& out, const Entry& entry);
bool writeTimelineJSON(std::ostream& out, const widgetkit::Timeline<Entry>& timeline);
// Reads an entry as entryJSON writes it; absent when it is not one, and then `refusal` (when
// given) says why, where.
std::optional<Entry> decodeEntry(const std::string& text, JSONRefusal* refusal = nullptr);

}  // namespace brellan
