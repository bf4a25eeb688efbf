/*
 * Prints a bar line again whenever its wording changes, without polling. Construction, a change in
 * the watched folder and the timer all lead to update, which rereads the snapshot, prints if the
 * line differs and arms the timer for the next change.
 */
#include "host/cli/bar_follow.h"

#include "host/logic/timeline_schedule.h"
#include "store/snapshot_store.h"

namespace brellan::host {
namespace {

// A status bar line need not change more often than the widget's own times do.
constexpr double minimumSecondsBetweenLines = 15;
constexpr double wakePrecisionSeconds = 0.5;
// 366 days, or 31,622,400 seconds: how far ahead update looks for a change.
constexpr double longestSearchSeconds = 366 * 24 * 3600.0;

}  // namespace

BarFollower::BarFollower(const foundation::SharedContainer& container, std::shared_ptr<const foundation::Clock> clock,
                         std::function<std::function<std::string(double)>()> lineAt,
                         std::function<void(const std::string&)> print)
    : clock_(std::move(clock)), lineAt_(std::move(lineAt)), print_(std::move(print)), timer_([this] { update(); }) {
  const auto folder = container.url();
  const auto snapshot = snapshotFileURL(container);
  if (folder && snapshot) {
    watch_ = std::make_unique<ContainerWatch>(*folder, std::vector<std::string>{snapshot->filename().string()},
                                              [this] { update(); });
  }
  // Comes after the watch is set up, so a write during this first read is still noticed.
  update();
}

void BarFollower::update() {
  const double now = clock_->now().secondsSinceReferenceDate;
  const auto lineAt = lineAt_();
  const std::string line = lineAt(now);
  // printed_ starts absent, so the first line is printed even if empty.
  if (line != printed_) {
    print_(line);
    printed_ = line;
  }
  const auto next = nextWordingChange(lineAt, now, now + longestSearchSeconds, minimumSecondsBetweenLines,
                                      wakePrecisionSeconds);
  if (next) {
    // The clock is read again because the search took time: a change 60 seconds after now, found
    // in 0.2, leaves 59.8.
    timer_.armAfter(*next - clock_->now().secondsSinceReferenceDate);
  } else {
    timer_.disarm();
  }
}

}  // namespace brellan::host
