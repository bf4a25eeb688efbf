#pragma once
// The host's reload centre: widget code asks it to reload the timelines of a kind, and the
// running host (or a test) listens for those requests.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brellan::widgetkit {

class WidgetCenter {
 public:
  using Listener = std::function<void(const std::string& kind)>;
  using ListenerID = std::uint64_t;

  static WidgetCenter& shared();

  // Tells every listener, on the calling thread, that the timelines of `kind` should be reloaded.
  void reloadTimelines(std::string_view kind);

  ListenerID addListener(Listener listener);
  void removeListener(ListenerID id);

 private:
  WidgetCenter() = default;

  std::mutex mutex_;
  ListenerID nextID_ = 1;
  std::vector<std::pair<ListenerID, Listener>> listeners_;
};

// Removes its listener when it goes out of scope.
class ScopedWidgetCenterListener {
 public:
  explicit ScopedWidgetCenterListener(WidgetCenter::Listener listener)
      : id_(WidgetCenter::shared().addListener(std::move(listener))) {}
  ~ScopedWidgetCenterListener() { WidgetCenter::shared().removeListener(id_); }
  ScopedWidgetCenterListener(const ScopedWidgetCenterListener&) = delete;
  ScopedWidgetCenterListener& operator=(const ScopedWidgetCenterListener&) = delete;

 private:
  WidgetCenter::ListenerID id_;
};

}  // namespace brellan::widgetkit
