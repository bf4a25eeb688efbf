#pragma once
// The snapshot of a Copilot folder: the sessions listed, each with its title and progress, which
// are read for listed sessions alone.

#include <set>
#include <string>
#include <vector>

#include "companion/copilot/copilot_folder.h"
#include "companion/core/snapshot_assembly.h"

namespace brellan::companion {

// The rows of the sessions the pins and the rules list, in the listing's order, with their "agent".
std::vector<WidgetSnapshot::Session> listedRowsOf(CopilotFolder& folder, ProcessLiveness& liveness,
                                                  const std::set<std::string>& pinned, const ListingRules& rules);

WidgetSnapshot snapshotOf(CopilotFolder& folder, const std::set<std::string>& pinned, const ListingRules& rules);

}  // namespace brellan::companion
