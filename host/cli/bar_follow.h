#pragma once
// `bar --follow`: a new line whenever what the bar shows would change: the snapshot file changes
// (the shared folder is watched with inotify), or the clock reaches the moment a relative time in the
// tooltip or the out-of-date state would read differently (one wall-clock timer to exactly that moment).
// Nothing polls; between changes the process sleeps.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/logic/container_watch.h"
#include "host/logic/wall_clock_timer.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/shared_container.h"

namespace brellan::host {

class BarFollower {
 public:
  // `lineAt(date)` is the bar's line for the snapshot as it is on disk now, shown at `date`; `print`
  // receives each line that differs from the last one printed. Runs on the default main context.
  BarFollower(const foundation::SharedContainer& container, std::shared_ptr<const foundation::Clock> clock,
              std::function<std::function<std::string(double)>()> lineAt, std::function<void(const std::string&)> print);

  // Reads the snapshot, prints when the line changed and sets the timer to the next change.
  void update();

 private:
  std::shared_ptr<const foundation::Clock> clock_;
  std::function<std::function<std::string(double)>()> lineAt_;
  std::function<void(const std::string&)> print_;
  std::optional<std::string> printed_;
  WallClockTimer timer_;
  std::unique_ptr<ContainerWatch> watch_;
};

}  // namespace brellan::host
