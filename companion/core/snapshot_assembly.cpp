#include "companion/core/snapshot_assembly.h"

#include <algorithm>
#include <tuple>

#include "companion/core/agent_names.h"
#include "companion/core/session_status.h"

namespace brellan::companion {
namespace {

int statusRank(const std::string& status) {
  if (status == statusNeedsInput) return 0;
  if (status == statusWorking) return 1;
  if (status == statusIdle) return 2;
  return 3;
}

}  // namespace

std::vector<WidgetSnapshot::Session> listSessions(std::vector<WidgetSnapshot::Session> sessions,
                                                  const std::set<std::string>& pinned, const ListingRules& rules) {
  std::erase_if(sessions, [&](const WidgetSnapshot::Session& session) {
    return session.status == statusClosed && rules.now - session.updatedAt > rules.recentSeconds;
  });
  for (auto& session : sessions) {
    // A pin follows the session's agent and id (a Copilot session's key is its id alone).
    if (pinned.count(pinKeyOf(session))) {
      session.pinned = true;
    } else {
      session.pinned.reset();
    }
  }
  const auto key = [](const WidgetSnapshot::Session& session) {
    // Pinned sessions form one group of their own, ordered by recency alone.
    const int group = session.pinned ? -1 : statusRank(session.status);
    return std::make_tuple(group, -session.updatedAt.secondsSinceReferenceDate, std::cref(session.id));
  };
  std::sort(sessions.begin(), sessions.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
  if (sessions.size() > maxListedSessions) sessions.resize(maxListedSessions, WidgetSnapshot::Session{});
  return sessions;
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
