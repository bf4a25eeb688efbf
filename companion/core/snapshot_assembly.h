#pragma once
// Which sessions the snapshot lists, in which order, with which pins.

#include <set>
#include <string>
#include <vector>

#include "model/widget_snapshot.h"

namespace brellan::companion {

inline constexpr std::size_t maxListedSessions = 50;

struct ListingRules {
  foundation::Date now;
  double recentSeconds = 24 * 3600;  // closed sessions updated longer ago are left out
};

// Every session that is not "closed", and closed ones updated within the recent window; at most 50,
// pinned first, then "needsInput", "working", "idle", "closed", most recent first within each group.
// `pinned` is true on pinned sessions and absent on the others.
std::vector<WidgetSnapshot::Session> listSessions(std::vector<WidgetSnapshot::Session> sessions,
                                                  const std::set<std::string>& pinned, const ListingRules& rules);

// The snapshot of those sessions, saved now; `needsAccess` true or absent.
WidgetSnapshot assembleSnapshot(std::vector<WidgetSnapshot::Session> sessions, const std::set<std::string>& pinned,
                                const ListingRules& rules, bool needsAccess);

}  // namespace brellan::companion
