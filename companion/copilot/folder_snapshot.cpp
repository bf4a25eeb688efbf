#include "companion/copilot/folder_snapshot.h"

#include <vector>

#include "companion/core/agent_names.h"

namespace brellan::companion {

WidgetSnapshot snapshotOf(CopilotFolder& folder, const std::set<std::string>& pinned, const ListingRules& rules) {
  // Which sessions are listed, and in which order, depends on the logs and the pins alone.
  ProcessLiveness liveness;
  std::vector<std::string> ids;
  for (const auto& session : listSessions(folder.describe(liveness), pinned, rules)) ids.push_back(session.id);
  folder.loadDetails(ids);
  std::vector<WidgetSnapshot::Session> rows = folder.describe(ids, liveness);
  for (auto& row : rows) row = withAgent(std::move(row), copilotAgent);
  return assembleSnapshot(std::move(rows), pinned, rules, folder.needsAccess());
}

}  // namespace brellan::companion
