/*
 * Picks the listed sessions from a first description of the folder, loads details for those alone,
 * then describes them again as finished rows. One liveness object serves both descriptions, and
 * the same pins and rules choose the rows and assemble the snapshot.
 */
#include "companion/copilot/folder_snapshot.h"

#include <vector>

#include "companion/core/agent_names.h"

namespace brellan::companion {

std::vector<WidgetSnapshot::Session> listedRowsOf(CopilotFolder& folder, ProcessLiveness& liveness,
                                                  const std::set<std::string>& pinned, const ListingRules& rules) {
  // Which sessions are listed, and in which order, depends on the logs and the pins alone.
  std::vector<std::string> ids;
  for (const auto& session : listSessions(folder.describe(liveness), pinned, rules)) ids.push_back(session.id);
  // Has to run before the second describe, which builds the rows from these details.
  folder.loadDetails(ids);
  std::vector<WidgetSnapshot::Session> rows = folder.describe(ids, liveness);
  for (auto& row : rows) row = withAgent(std::move(row), copilotAgent);
  return rows;
}

WidgetSnapshot snapshotOf(CopilotFolder& folder, const std::set<std::string>& pinned, const ListingRules& rules) {
  ProcessLiveness liveness;
  return assembleSnapshot(listedRowsOf(folder, liveness, pinned, rules), pinned, rules, folder.needsAccess());
}

}  // namespace brellan::companion
