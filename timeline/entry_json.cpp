#include "timeline/entry_json.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <sstream>

#include "model/snapshot_json.h"
#include "model/strict_json.h"

namespace brellan {
namespace {

std::string dateJSON(foundation::Date date) { return nlohmann::json(date.secondsSinceReferenceDate).dump(); }

}  // namespace

std::optional<std::string> entryJSON(const Entry& entry) {
  std::ostringstream text;
  if (!writeEntryJSON(text, entry)) return std::nullopt;
  return std::move(text).str();
}

bool writeEntryJSON(std::ostream& out, const Entry& entry) {
  // Standard output is no shared file: a snapshot that grew past the read limit prints whole.
  const auto snapshot = encodeSnapshot(entry.snapshot, std::numeric_limits<std::size_t>::max());
  if (!snapshot) return false;
  out << "{\"date\":" << dateJSON(entry.date) << ",\"snapshot\":" << *snapshot << '}';
  return true;
}

bool writeTimelineJSON(std::ostream& out, const widgetkit::Timeline<Entry>& timeline) {
  // The entries share one snapshot: it is encoded once, and written out piece by piece, so a large
  // snapshot is held once as records and once as text, never as the whole timeline's text.
  const SharedSnapshot* encodedFor = nullptr;
  std::optional<std::string> snapshot;
  for (std::size_t i = 0; i < timeline.entries.size(); ++i) {
    const Entry& entry = timeline.entries[i];
    if (encodedFor == nullptr || !encodedFor->isSameAs(entry.snapshot)) {
      snapshot.reset();
      snapshot = encodeSnapshot(entry.snapshot, std::numeric_limits<std::size_t>::max());
      if (!snapshot) return false;
      encodedFor = &entry.snapshot;
    }
    if (i == 0) out << "{\"entries\":[";
    if (i > 0) out << ',';
    out << "{\"date\":" << dateJSON(entry.date) << ",\"snapshot\":" << *snapshot << '}';
  }
  if (timeline.entries.empty()) out << "{\"entries\":[";
  out << "],\"policy\":{\"after\":" << dateJSON(timeline.policy.after) << "}}";
  return true;
}

std::optional<Entry> decodeEntry(const std::string& text, JSONRefusal* refusal) {
  auto refuse = [&text, refusal](JSONPath path, std::string reason) -> std::optional<Entry> {
    if (refusal != nullptr) *refusal = refusalAt(text, std::move(path), std::move(reason));
    return std::nullopt;
  };
  // The files' strict reader: its depth limit keeps a hostile entry from exhausting the stack, here and
  // when the snapshot is written out again below.
  const auto parsed = parseStrictJSON(text);
  if (!parsed) {
    if (refusal != nullptr) *refusal = explainStrictJSONRefusal(text).value_or(JSONRefusal{{}, 0, "refused"});
    return std::nullopt;
  }
  if (!parsed->is_object()) return refuse({}, "expected an object, found " + kindOf(*parsed));
  const nlohmann::json& json = *parsed;
  const auto date = json.find("date");
  if (date == json.end()) return refuse({{"date"}}, "missing");
  if (!date->is_number()) return refuse({{"date"}}, "expected a number of seconds, found " + kindOf(*date));
  const auto snapshot = json.find("snapshot");
  if (snapshot == json.end()) return refuse({{"snapshot"}}, "missing");
  if (!snapshot->is_object()) return refuse({{"snapshot"}}, "expected an object, found " + kindOf(*snapshot));
  const double seconds = date->get<double>();
  if (!std::isfinite(seconds)) return refuse({{"date"}}, "expected a finite number of seconds");
  JSONRefusal inSnapshot;
  auto decoded = decodeSnapshot(snapshot->dump(), &inSnapshot);
  if (!decoded) {
    // The reason holds for the snapshot's text as written again; the path leads to it in the entry.
    inSnapshot.path.insert(inSnapshot.path.begin(), JSONPathStep{"snapshot"});
    return refuse(std::move(inSnapshot.path), std::move(inSnapshot.reason));
  }
  return Entry{foundation::Date{seconds}, std::move(*decoded)};
}

}  // namespace brellan
