#include "tests/reliability/pin_press.h"

#include "store/actions_file.h"
#include "store/snapshot_store.h"

namespace brellan::reliability {

void pressPin(const foundation::SharedContainer& container, std::string_view sessionID) {
  updateSnapshot(container, [&](WidgetSnapshot& snapshot) {
    for (auto& session : snapshot.sessions) {
      if (session.id == sessionID) {
        session.pinned = !session.pinned.value_or(false);
        return true;
      }
    }
    return false;
  });
  recordPinToggle(container, sessionID);
}

}  // namespace brellan::reliability
