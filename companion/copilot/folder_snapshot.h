#pragma once
// The snapshot of a Copilot folder: the sessions listed, each with its title and progress, which
// are read for listed sessions alone.

#include <set>
#include <string>

#include "companion/copilot/copilot_folder.h"
#include "companion/core/snapshot_assembly.h"

namespace brellan::companion {

WidgetSnapshot snapshotOf(CopilotFolder& folder, const std::set<std::string>& pinned, const ListingRules& rules);

}  // namespace brellan::companion
