/*
 * Builds a snapshot from a list of sessions: assembleSnapshot hands the list to listSessions,
 * which drops old closed sessions, sets the pin marks, then orders and cuts what remains. The
 * saved time and the cutoff for closed sessions both come from rules.now, so they agree. No state
 * is kept between calls.
 */
#include "companion/core/snapshot_assembly.h"

#include <algorithm>
#include <tuple>

#include "companion/core/agent_names.h"
#include "model/session_status.h"

namespace brellan::companion {
namespace {

int statusRank(const SessionStatus& status) {
  switch (status.kind()) {
    case SessionStatus::needsInput: return 0;
    case SessionStatus::working: return 1;
    case SessionStatus::idle: return 2;
    case SessionStatus::closed:
    case SessionStatus::other: break;
  }
  return 3;
}

}  // namespace

std::vector<WidgetSnapshot::Session> listSessions(std::vector<WidgetSnapshot::Session> sessions,
                                                  const std::set<std::string>& pinned, const ListingRules& rules) {
  // Dropped before the cut, so old closed sessions take no places. An age of exactly recentSeconds
  // stays: by default 86400 s is kept, 86401 s is not.
  std::erase_if(sessions, [&](const WidgetSnapshot::Session& session) {
    return session.status == SessionStatus::closed && rules.now - session.updatedAt > rules.recentSeconds;
  });
  for (auto& session : sessions) {
    // A pin follows the session's agent and id (a Copilot session's key is its id alone).
    if (!pinned.empty() && pinned.count(pinKeyOf(session))) {
      session.pinned = true;
    } else {
      // Cleared rather than set to false: the group below depends on whether a value is present.
      session.pinned.reset();
    }
  }
  // Each session's place, worked out once; only the places of those listed are put in order.
  struct Place {
    int group;  // pinned sessions form one group of their own, ordered by recency alone
    double age;
    const std::string* id;
    std::size_t index;
    // The index settles equal ids, so the order never depends on partial_sort, which is not
    // stable.
    bool operator<(const Place& other) const {
      return std::tie(group, age, *id, index) < std::tie(other.group, other.age, *other.id, other.index);
    }
  };
  std::vector<Place> places;
  places.reserve(sessions.size());
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const auto& session = sessions[i];
    // The time is negated to put newer first: 200 and 100 become -200 and -100.
    places.push_back(Place{session.pinned ? -1 : statusRank(session.status), -session.updatedAt.secondsSinceReferenceDate,
                           &session.id, i});
  }
  const std::size_t listed = std::min(places.size(), maxListedSessions);
  std::partial_sort(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(listed), places.end());
  std::vector<WidgetSnapshot::Session> result;
  result.reserve(listed);
  // Moved only after sorting, because the comparison reads ids inside these sessions.
  for (std::size_t i = 0; i < listed; ++i) result.push_back(std::move(sessions[places[i].index]));
  return result;
}

WidgetSnapshot assembleSnapshot(std::vector<WidgetSnapshot::Session> sessions, const std::set<std::string>& pinned,
                                const ListingRules& rules, bool needsAccess) {
  WidgetSnapshot snapshot;
  snapshot.sessions = listSessions(std::move(sessions), pinned, rules);
  snapshot.savedAt = rules.now;
  if (needsAccess) snapshot.needsAccess = true;
  return snapshot;
}

}  // namespace brellan::companion
