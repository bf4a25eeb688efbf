#pragma once
// The record the companion app hands to the widget through the snapshot file.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/session_status.h"
#include "model/unknown_members.h"
#include "platform/foundation/date.h"

namespace brellan {

struct WidgetSnapshot {
  struct Session {
    std::string id;
    std::string title;
    std::string repo;
    SessionStatus status;  // the keyword kept as written
    std::string activity;
    std::optional<std::string> question;
    std::int64_t done = 0;
    std::int64_t total = 0;
    foundation::Date updatedAt;
    std::optional<bool> pinned;
    // Keys of the session object that the widget does not know, with their values, kept as text so
    // that a write-back does not destroy the companion app's data.
    UnknownMembers extra;

    // Every known field, in full; the unknown keys take no part.
    friend bool operator==(const Session& a, const Session& b) {
      return a.id == b.id && a.title == b.title && a.repo == b.repo && a.status == b.status &&
             a.activity == b.activity && a.question == b.question && a.done == b.done && a.total == b.total &&
             a.updatedAt == b.updatedAt && a.pinned == b.pinned;
    }
  };

  std::vector<Session> sessions;
  foundation::Date savedAt = foundation::distantPast;
  std::optional<bool> needsAccess;
  // Unknown top-level keys, kept like Session::extra.
  UnknownMembers extra;

  // Every known field, in full; the unknown keys take no part.
  friend bool operator==(const WidgetSnapshot& a, const WidgetSnapshot& b) {
    return a.sessions == b.sessions && a.savedAt == b.savedAt && a.needsAccess == b.needsAccess;
  }
};

// What the widget shows when no snapshot can be read: no sessions, saved in the distant past.
inline const WidgetSnapshot emptySnapshot{};

}  // namespace brellan
