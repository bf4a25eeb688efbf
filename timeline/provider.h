#pragma once
// The widget's timeline provider: answers the host's placeholder, snapshot and timeline requests.

#include <functional>

#include "platform/foundation/clock.h"
#include "platform/foundation/shared_container.h"
#include "platform/widgetkit/timeline.h"
#include "timeline/entry.h"

namespace brellan {

// Keeps nothing between requests: every request reads the snapshot file anew.
// Holds references: the clock and the container must outlive the provider.
// Safe to call from several threads at once.
class Provider {
 public:
  // How far after now the second entry of a timeline is dated.
  static constexpr double secondEntryOffset = 1560;
  // How far after now the host is asked for a new timeline.
  static constexpr double reloadAfter = 900;

  Provider(const foundation::Clock& clock, const foundation::SharedContainer& container)
      : clock_(clock), container_(container) {}

  // Now, with the sample snapshot; reads no file.
  Entry placeholder(const widgetkit::TimelineProviderContext& context) const;

  // Now, with the file's snapshot (or the empty one); a preview of a snapshot without sessions
  // shows the sample instead. Calls `completion` once, before returning.
  void getSnapshot(const widgetkit::TimelineProviderContext& context,
                   const std::function<void(Entry)>& completion) const;

  // Two entries of the file's snapshot (or the empty one), dated now and now + 1560 s, and a reload
  // after now + 900 s. Calls `completion` once, before returning.
  void getTimeline(const widgetkit::TimelineProviderContext& context,
                   const std::function<void(widgetkit::Timeline<Entry>)>& completion) const;

 private:
  const foundation::Clock& clock_;
  const foundation::SharedContainer& container_;
};

}  // namespace brellan
