#include "host/cli/entry_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

#include "model/snapshot_json.h"
#include "model/strict_json.h"

namespace brellan::host {
namespace {

std::string dateJSON(foundation::Date date) { return nlohmann::json(date.secondsSinceReferenceDate).dump(); }

}  // namespace

std::optional<std::string> entryJSON(const Entry& entry) {
  // Standard output is no shared file: a snapshot that grew past the read limit prints whole.
  const auto snapshot = encodeSnapshot(entry.snapshot, std::numeric_limits<std::size_t>::max());
  if (!snapshot) return std::nullopt;
  return "{\"date\":" + dateJSON(entry.date) + ",\"snapshot\":" + *snapshot + "}";
}

std::optional<std::string> timelineJSON(const widgetkit::Timeline<Entry>& timeline) {
  std::string text = "{\"entries\":[";
  for (std::size_t i = 0; i < timeline.entries.size(); ++i) {
    const auto entry = entryJSON(timeline.entries[i]);
    if (!entry) return std::nullopt;
    if (i > 0) text += ',';
    text += *entry;
  }
  text += "],\"policy\":{\"after\":" + dateJSON(timeline.policy.after) + "}}";
  return text;
}

std::optional<Entry> decodeEntry(const std::string& text) {
  // The files' strict reader: its depth limit keeps a hostile entry from exhausting the stack, here and
  // when the snapshot is written out again below.
  const auto parsed = parseStrictJSON(text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const nlohmann::json& json = *parsed;
  const auto date = json.find("date");
  const auto snapshot = json.find("snapshot");
  if (date == json.end() || !date->is_number() || snapshot == json.end() || !snapshot->is_object()) {
    return std::nullopt;
  }
  const double seconds = date->get<double>();
  if (!std::isfinite(seconds)) return std::nullopt;
  auto decoded = decodeSnapshot(snapshot->dump());
  if (!decoded) return std::nullopt;
  return Entry{foundation::Date{seconds}, std::move(*decoded)};
}

}  // namespace brellan::host
