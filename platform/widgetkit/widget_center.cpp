#include "platform/widgetkit/widget_center.h"

#include <algorithm>

namespace brellan::widgetkit {

WidgetCenter& WidgetCenter::shared() {
  // Never destroyed: work still draining on the background executor at exit may ask for a reload
  // after other statics are gone.
  static WidgetCenter* const center = new WidgetCenter;
  return *center;
}

void WidgetCenter::reloadTimelines(std::string_view kind) {
  std::vector<Listener> listeners;
  {
    std::lock_guard lock(mutex_);
    listeners.reserve(listeners_.size());
    for (const auto& entry : listeners_) listeners.push_back(entry.second);
  }
  // Called outside the lock, so that a listener may add or remove listeners.
  const std::string name(kind);
  for (const auto& listener : listeners) listener(name);
}

WidgetCenter::ListenerID WidgetCenter::addListener(Listener listener) {
  std::lock_guard lock(mutex_);
  const ListenerID id = nextID_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void WidgetCenter::removeListener(ListenerID id) {
  std::lock_guard lock(mutex_);
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace brellan::widgetkit
