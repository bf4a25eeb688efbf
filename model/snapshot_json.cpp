#include "model/snapshot_json.h"

#include <utility>

#include "model/json_fields.h"
#include "model/strict_json.h"

namespace brellan {
namespace {

using json = nlohmann::json;
using namespace json_fields;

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
  session.extra = std::move(value);
  return session;
}

std::optional<json> encodeSession(const WidgetSnapshot::Session& session) {
  if (!session.extra.is_object()) return std::nullopt;
  const auto updatedAt = dateValue(session.updatedAt);
  if (!updatedAt) return std::nullopt;
  json object = session.extra;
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
  return object;
}

}  // namespace

std::optional<WidgetSnapshot> decodeSnapshot(std::string_view text) {
  auto parsed = parseStrictJSON(text);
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
  snapshot.extra = std::move(*parsed);
  return snapshot;
}

std::optional<std::string> encodeSnapshot(const WidgetSnapshot& snapshot, std::size_t maxBytes) {
  if (!snapshot.extra.is_object()) return std::nullopt;
  const auto savedAt = dateValue(snapshot.savedAt);
  if (!savedAt) return std::nullopt;
  json object = snapshot.extra;
  json sessions = json::array();
  auto& elements = sessions.get_ref<json::array_t&>();
  elements.reserve(snapshot.sessions.size());
  for (const auto& session : snapshot.sessions) {
    auto encoded = encodeSession(session);
    if (!encoded) return std::nullopt;
    elements.push_back(std::move(*encoded));
  }
  object["sessions"] = std::move(sessions);
  object["savedAt"] = *savedAt;
  if (snapshot.needsAccess) object["needsAccess"] = *snapshot.needsAccess;
  return writeCompactJSON(object, maxBytes);
}

}  // namespace brellan
