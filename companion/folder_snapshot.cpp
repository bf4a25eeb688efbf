#include "companion/folder_snapshot.h"

#include <vector>

namespace brellan::companion {

WidgetSnapshot snapshotOf(CopilotFolder& folder, const std::set<std::string>& pinned, const ListingRules& rules) {
  // Which sessions are listed, and in which order, depends on the logs and the pins alone.
  std::vector<std::string> ids;
  for (const auto& session : listSessions(folder.describe(), pinned, rules)) ids.push_back(session.id);
  folder.loadDetails(ids);
  return assembleSnapshot(folder.describe(ids), pinned, rules, folder.needsAccess());
}

}  // namespace brellan::companion
