#include "views/session_counts.h"

#include <algorithm>
#include <string_view>

namespace brellan {
namespace {

int countWithStatus(const WidgetSnapshot& snapshot, std::string_view status) {
  return static_cast<int>(std::count_if(snapshot.sessions.begin(), snapshot.sessions.end(),
                                        [status](const WidgetSnapshot::Session& s) { return s.status == status; }));
}

}  // namespace

int needsInputCount(const WidgetSnapshot& snapshot) { return countWithStatus(snapshot, "needsInput"); }
int workingCount(const WidgetSnapshot& snapshot) { return countWithStatus(snapshot, "working"); }

}  // namespace brellan
