/*
 * Pairs dates from the clock with a snapshot, either loaded from the container or taken from the
 * shared sample, and passes the entries to the host. A load without a result falls back to the
 * empty snapshot, so each request gets an answer.
 */
#include "timeline/provider.h"

#include <utility>

#include "store/snapshot_store.h"
#include "timeline/sample_snapshot.h"

namespace brellan {

Entry Provider::placeholder(const widgetkit::TimelineProviderContext&) const {
  return Entry{clock_.now(), sampleSnapshot(clock_)};
}

void Provider::getSnapshot(const widgetkit::TimelineProviderContext& context,
                           const std::function<void(Entry)>& completion) const {
  WidgetSnapshot snapshot = loadSnapshot(container_).value_or(emptySnapshot);
  const foundation::Date now = clock_.now();
  // Both conditions are needed: outside a preview, a snapshot without sessions is passed on as it
  // is.
  if (context.isPreview && snapshot.sessions.empty()) snapshot = sampleSnapshot(clock_);
  completion(Entry{now, std::move(snapshot)});
}

void Provider::getTimeline(const widgetkit::TimelineProviderContext&,
                           const std::function<void(widgetkit::Timeline<Entry>)>& completion) const {
  // One snapshot for both entries.
  const SharedSnapshot snapshot = loadSnapshot(container_).value_or(emptySnapshot);
  widgetkit::Timeline<Entry> timeline;
  timeline.entries.reserve(2);
  timeline.entries.push_back(Entry{clock_.now(), snapshot});
  // 1560 s exceeds the 1500 s staleness limit, so even a snapshot saved just now turns stale at
  // this entry if no reload comes first.
  timeline.entries.push_back(Entry{clock_.now() + secondEntryOffset, snapshot});
  timeline.policy = widgetkit::TimelineReloadPolicy{clock_.now() + reloadAfter};
  completion(std::move(timeline));
}

}  // namespace brellan
