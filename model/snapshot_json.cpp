/*
 * Turns snapshot text into records and records back into text. Decoding goes through the On-Demand
 * reader; the text is read a second time, by the reference reader, only when it was refused and
 * the caller wants the reason. The reference reader parses strictly, takes the known fields out of
 * the parsed object and keeps the remaining members as `extra`. Encoding writes the known fields
 * first and then joins `extra` on as text, for each session and for the top level.
 */
#include "model/snapshot_json.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "model/json_fields.h"
#include "model/json_refusal.h"
#include "model/on_demand_json.h"
#include "model/strict_json.h"

namespace brellan {
namespace {

using json = nlohmann::json;
using namespace json_fields;

// A key taken by the decoders below must be listed here. Left out, its value would arrive as a
// JSON string of its text: "done": 3 would become "3" and no longer be a number.
constexpr std::array<std::string_view, 3> snapshotKeys{"sessions", "savedAt", "needsAccess"};
constexpr std::array<std::string_view, 10> sessionKeys{"id",   "title", "repo",      "status", "activity",
                                                       "question", "done", "total", "updatedAt", "pinned"};

template <std::size_t n>
bool isOneOf(const JSONStep& step, const std::array<std::string_view, n>& keys) {
  // An array element's step is empty and matches no key.
  return step && std::find(keys.begin(), keys.end(), *step) != keys.end();
}

// Values are built down to the session fields; everything else (unknown keys at either level, and
// whatever lies inside a value that cannot be a field) is kept as text.
bool keepsAsText(std::span<const JSONStep> path) {
  // With the path sessions, element, "title" the value is built; with "agent" in the last place it
  // is kept as text, and so is whatever lies inside a "title" that is an object.
  switch (path.size()) {
    case 0: return false;
    case 1: return !isOneOf(path[0], snapshotKeys);
    case 2: return path[0] != "sessions";
    case 3: return path[0] != "sessions" || !isOneOf(path[2], sessionKeys);
    default: return true;
  }
}

// Where and why a parsed snapshot is refused: a path below the top and a reason.
struct Failure {
  JSONPath path;
  std::string reason;
};

std::optional<WidgetSnapshot::Session> decodeSession(json& value, std::size_t index, Failure& failure) {
  const JSONPathStep at{{}, index, true};
  if (!value.is_object()) {
    failure = {{{"sessions"}, at}, "expected an object, found " + kindOf(value)};
    return std::nullopt;
  }
  auto& object = value.get_ref<json::object_t&>();
  WidgetSnapshot::Session session;
  std::string status;
  FieldTaker take(object);
  // The chain stops at the first field that fails, so this order decides which one is reported:
  // with both "title" and "done" missing, the reason names "title".
  const bool valid = take.string("id", session.id) && take.string("title", session.title) &&
                     take.string("repo", session.repo) && take.string("status", status) &&
                     take.string("activity", session.activity) && take.optionalString("question", session.question) &&
                     take.int64("done", session.done) && take.int64("total", session.total) &&
                     take.date("updatedAt", session.updatedAt) && take.optionalBool("pinned", session.pinned);
  if (!valid) {
    failure = {{{"sessions"}, at, {take.failedKey()}}, take.why()};
    return std::nullopt;
  }
  // An unknown keyword does not refuse the session; it becomes `other`.
  session.status = SessionStatus::fromKeyword(std::move(status));
  // Has to come after the takes, since it gathers what is still in the object.
  session.extra = membersKeptAsText(object);
  return session;
}

std::optional<WidgetSnapshot> decodeParsedSnapshot(json& parsed, Failure& failure) {
  if (!parsed.is_object()) {
    failure = {{}, "expected an object, found " + kindOf(parsed)};
    return std::nullopt;
  }
  auto& object = parsed.get_ref<json::object_t&>();

  WidgetSnapshot snapshot;
  const auto sessions = object.find("sessions");
  if (sessions == object.end() || !sessions->second.is_array()) {
    failure = {{{"sessions"}}, sessions == object.end() ? "missing" : "expected an array, found " + kindOf(sessions->second)};
    return std::nullopt;
  }
  auto& elements = sessions->second.get_ref<json::array_t&>();
  snapshot.sessions.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    auto session = decodeSession(elements[i], i, failure);
    // One bad session refuses the whole snapshot; `failure` already holds its index and reason.
    if (!session) return std::nullopt;
    snapshot.sessions.push_back(std::move(*session));
  }
  // Removed so that the array does not end up in `extra`; `elements` refers into it and must not
  // be used from here on.
  object.erase(sessions);

  FieldTaker take(object);
  if (!take.date("savedAt", snapshot.savedAt) || !take.optionalBool("needsAccess", snapshot.needsAccess)) {
    failure = {{{take.failedKey()}}, take.why()};
    return std::nullopt;
  }
  snapshot.extra = membersKeptAsText(object);
  return snapshot;
}

std::optional<std::string> encodeSession(const WidgetSnapshot::Session& session) {
  const auto updatedAt = dateValue(session.updatedAt);
  if (!updatedAt) return std::nullopt;
  json object = json::object();
  object["id"] = session.id;
  object["title"] = session.title;
  object["repo"] = session.repo;
  // The keyword as it was read, not the kind, so an unknown status survives being written back.
  object["status"] = session.status.keyword();
  object["activity"] = session.activity;
  if (session.question) object["question"] = *session.question;
  object["done"] = session.done;
  object["total"] = session.total;
  object["updatedAt"] = *updatedAt;
  if (session.pinned) object["pinned"] = *session.pinned;
  // No limit here, because encodeSnapshot checks the running total; this fails on a string that is
  // not valid UTF-8.
  auto text = writeCompactJSON(object, std::numeric_limits<std::size_t>::max());
  if (!text) return std::nullopt;
  return withMembers(std::move(*text), session.extra);
}

// Reasons are worked out again on the failure path alone, by the reference reader, so that both
// readers give the same ones.
void explainRefusal(std::string_view text, JSONRefusal* refusal) {
  // A refusing reference reader fills in `refusal` itself. Should it accept the text instead,
  // there is no reason to give, and a general one with an empty path stands in.
  if (refusal != nullptr && referenceDecodeSnapshot(text, refusal)) *refusal = JSONRefusal{{}, 0, "refused"};
}

}  // namespace

std::optional<WidgetSnapshot> decodeSnapshot(std::string_view text, JSONRefusal* refusal) {
  auto snapshot = onDemandDecodeSnapshot(text);
  if (!snapshot) explainRefusal(text, refusal);
  return snapshot;
}

std::optional<WidgetSnapshot> decodeSnapshot(const std::string& text, JSONRefusal* refusal) {
  // Not forwarded to the string_view overload: a view cannot tell how much room the buffer has
  // after the text, and the reading in place would be lost.
  auto snapshot = onDemandDecodeSnapshot(text);
  if (!snapshot) explainRefusal(text, refusal);
  return snapshot;
}

std::optional<WidgetSnapshot> referenceDecodeSnapshot(std::string_view text, JSONRefusal* refusal) {
  static const KeepsAsText keeps = keepsAsText;
  auto parsed = parseStrictJSON(text, &keeps);
  if (!parsed) {
    // Here the text itself was refused, so the reason comes from the text rather than from a
    // field.
    if (refusal != nullptr) *refusal = explainStrictJSONRefusal(text).value_or(JSONRefusal{{}, 0, "refused"});
    return std::nullopt;
  }
  Failure failure;
  auto snapshot = decodeParsedSnapshot(*parsed, failure);
  // The parsed value carries no byte offsets, so the path is looked up in the text again.
  if (!snapshot && refusal != nullptr) *refusal = refusalAt(text, std::move(failure.path), std::move(failure.reason));
  return snapshot;
}

std::optional<std::string> encodeSnapshot(const WidgetSnapshot& snapshot, std::size_t maxBytes) {
  const auto savedAt = dateValue(snapshot.savedAt);
  if (!savedAt) return std::nullopt;
  std::string text = "{\"sessions\":[";
  for (std::size_t i = 0; i < snapshot.sessions.size(); ++i) {
    auto session = encodeSession(snapshot.sessions[i]);
    if (!session) return std::nullopt;
    if (i > 0) text += ',';
    text += *session;
    // Checked after each session, so that an oversized snapshot stops early instead of being
    // written out in full.
    if (text.size() > maxBytes) return std::nullopt;
  }
  json rest = json::object();
  rest["savedAt"] = *savedAt;
  if (snapshot.needsAccess) rest["needsAccess"] = *snapshot.needsAccess;
  text += "],";
  // Dropping the first character of {"savedAt":...} leaves its members and the brace that closes
  // the text begun above. `savedAt` is present in every case, so the comma after the bracket is
  // followed by a member even when there is no `needsAccess`.
  text += rest.dump().substr(1);  // the members and the closing brace
  text = withMembers(std::move(text), snapshot.extra);
  // A text can grow when written back ("1e9" as a date becomes "1000000000.0"); one past the read limit
  // would turn a readable file into one that no longer loads.
  if (text.size() > maxBytes) return std::nullopt;
  return text;
}

}  // namespace brellan
