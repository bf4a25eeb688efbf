/*
 * Reads the notification setting once and returns a callback that passes each written session list
 * through one transition tracker and sends its notices.
 */
#include "companion/notify_on_wait.h"

#include <iostream>
#include <memory>

#include "companion/core/wait_notices.h"
#include "companion/wait_notifier.h"

namespace brellan::companion {

WrittenSessions notifyOnWait(bool optedOut) {
  if (optedOut) return {};
  const NotificationSetting setting = readNotificationSetting(defaultCompanionSettingsFile());
  if (const std::string line = describe(setting); !line.empty()) std::cerr << "brellan-companion: " << line << '\n';
  if (!setting.enabled) return {};
  struct State {
    WaitTransitions transitions;
    WaitNotifier notifier;
  };
  // std::function copies its callable, so the state is shared: every copy continues from the same
  // transitions.
  auto state = std::make_shared<State>();
  return [state](const std::vector<WidgetSnapshot::Session>& sessions) {
    for (const WaitNotice& notice : state->transitions.next(sessions)) state->notifier.send(notice);
  };
}

}  // namespace brellan::companion
