/*
 * Makes pin presses on one container folder, singly or from several pressers at once.
 * pressConcurrently either runs pressPin on threads or starts one program per presser, and waits
 * for them before it returns, so the caller can then check the files.
 */
#include "tests/reliability/pin_press.h"

#include <memory>
#include <thread>
#include <vector>

#include "intents/toggle_pin_performer.h"
#include "platform/foundation/shared_container.h"
#include "tests/reliability/child_process.h"
#include "tests/reliability/scratch_container.h"

namespace brellan::reliability {

void pressPin(const std::filesystem::path& container, const std::string& sessionID) {
  const TogglePinIntent intent(sessionID);
  performTogglePin(intent, widgetkit::IntentRunContext{std::make_shared<foundation::FixedContainer>(container)}).get();
}

std::string pressConcurrently(const std::string& pinLoop, const std::string& widget,
                              const std::filesystem::path& container, int sessionCount, int presserCount,
                              int pressesEach) {
  if (pinLoop.empty()) {
    std::vector<std::thread> threads;
    for (int p = 0; p < presserCount; ++p) {
      // p is copied because the loop changes it while threads run; the other captures are
      // references, valid until the joins below.
      threads.emplace_back([&, p] {
        // With 3 pressers and 20 sessions, presser 1 at k = 7 presses (1 + 21) % 20, session-02.
        // sessionCount must not be 0.
        for (int k = 0; k < pressesEach; ++k) pressPin(container, sessionID((p + k * presserCount) % sessionCount));
      });
    }
    for (std::thread& thread : threads) thread.join();
    return {};
  }
  std::vector<RunningProgram> loops;
  std::vector<std::unique_ptr<KillGroupOnExit>> stopLoops;
  for (int p = 0; p < presserCount; ++p) {
    loops.push_back(startProgram({pinLoop, widget, container.string(), std::to_string(sessionCount), std::to_string(p),
                                  std::to_string(presserCount), std::to_string(pressesEach)}));
    stopLoops.push_back(std::make_unique<KillGroupOnExit>(loops.back().pid));
  }
  std::string failure;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    const ChildOutcome outcome = finishProgram(loops[i], 600);
    // This loop has been waited for, so its guard is disarmed; later loops keep theirs.
    stopLoops[i]->release();
    if (!(outcome.exited && outcome.exitCode == 0) && failure.empty()) failure = "presser failed: " + outcome.output;
  }
  return failure;
}

}  // namespace brellan::reliability
