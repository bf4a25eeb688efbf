#include "model/snapshot_json.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "model/json_fields.h"
#include "model/strict_json.h"

namespace brellan {
namespace {

using json = nlohmann::json;
using namespace json_fields;

constexpr std::array<std::string_view, 3> snapshotKeys{"sessions", "savedAt", "needsAccess"};
constexpr std::array<std::string_view, 10> sessionKeys{"id",   "title", "repo",      "status", "activity",
                                                       "question", "done", "total", "updatedAt", "pinned"};

template <std::size_t n>
bool isOneOf(const JSONStep& step, const std::array<std::string_view, n>& keys) {
  return step && std::find(keys.begin(), keys.end(), *step) != keys.end();
}

// Values are built down to the session fields; everything else (unknown keys at either level, and
// whatever lies inside a value that cannot be a field) is kept as text.
bool keepsAsText(std::span<const JSONStep> path) {
  switch (path.size()) {
    case 0: return false;
    case 1: return !isOneOf(path[0], snapshotKeys);
    case 2: return path[0] != "sessions";
    case 3: return path[0] != "sessions" || !isOneOf(path[2], sessionKeys);
    default: return true;
  }
}

std::optional<WidgetSnapshot::Session> decodeSession(json& value) {
  if (!value.is_object()) return std::nullopt;
  auto& object = value.get_ref<json::object_t&>();
  WidgetSnapshot::Session session;
  const bool valid = takeString(object, "id", session.id) && takeString(object, "title", session.title) &&
                     takeString(object, "repo", session.repo) && takeString(object, "status", session.status) &&
                     takeString(object, "activity", session.activity) &&
                     takeOptionalString(object, "question", session.question) &&
                     takeInt64(object, "done", session.done) && takeInt64(object, "total", session.total) &&
                     takeDate(object, "updatedAt", session.updatedAt) &&
                     takeOptionalBool(object, "pinned", session.pinned);
  if (!valid) return std::nullopt;
  session.extra = membersKeptAsText(object);
  return session;
}

std::optional<std::string> encodeSession(const WidgetSnapshot::Session& session) {
  const auto updatedAt = dateValue(session.updatedAt);
  if (!updatedAt) return std::nullopt;
  json object = json::object();
  object["id"] = session.id;
  object["title"] = session.title;
  object["repo"] = session.repo;
  object["status"] = session.status;
  object["activity"] = session.activity;
  if (session.question) object["question"] = *session.question;
  object["done"] = session.done;
  object["total"] = session.total;
  object["updatedAt"] = *updatedAt;
  if (session.pinned) object["pinned"] = *session.pinned;
  auto text = writeCompactJSON(object, std::numeric_limits<std::size_t>::max());
  if (!text) return std::nullopt;
  return withMembers(std::move(*text), session.extra);
}

}  // namespace

std::optional<WidgetSnapshot> decodeSnapshot(std::string_view text) {
  static const KeepsAsText keeps = keepsAsText;
  auto parsed = parseStrictJSON(text, &keeps);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto& object = parsed->get_ref<json::object_t&>();

  WidgetSnapshot snapshot;
  const auto sessions = object.find("sessions");
  if (sessions == object.end() || !sessions->second.is_array()) return std::nullopt;
  auto& elements = sessions->second.get_ref<json::array_t&>();
  snapshot.sessions.reserve(elements.size());
  for (json& element : elements) {
    auto session = decodeSession(element);
    if (!session) return std::nullopt;
    snapshot.sessions.push_back(std::move(*session));
  }
  object.erase(sessions);

  if (!takeDate(object, "savedAt", snapshot.savedAt) ||
      !takeOptionalBool(object, "needsAccess", snapshot.needsAccess)) {
    return std::nullopt;
  }
  snapshot.extra = membersKeptAsText(object);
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
    if (text.size() > maxBytes) return std::nullopt;
  }
  json rest = json::object();
  rest["savedAt"] = *savedAt;
  if (snapshot.needsAccess) rest["needsAccess"] = *snapshot.needsAccess;
  text += "],";
  text += rest.dump().substr(1);  // the members and the closing brace
  text = withMembers(std::move(text), snapshot.extra);
  // A text can grow when written back ("1e9" as a date becomes "1000000000.0"); one past the read limit
  // would turn a readable file into one that no longer loads.
  if (text.size() > maxBytes) return std::nullopt;
  return text;
}

}  // namespace brellan
