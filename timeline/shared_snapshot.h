#pragma once
// The snapshot an entry shows: one immutable value that the entries of a timeline share, so that a
// timeline of two entries holds one snapshot, not two copies of it.

#include <memory>
#include <utility>

#include "model/widget_snapshot.h"

namespace brellan {

class SharedSnapshot {
 public:
  SharedSnapshot() : snapshot_(empty()) {}
  // Implicit: an entry is made from a snapshot as from any value.
  SharedSnapshot(WidgetSnapshot snapshot) : snapshot_(std::make_shared<const WidgetSnapshot>(std::move(snapshot))) {}

  const WidgetSnapshot& operator*() const { return *snapshot_; }
  const WidgetSnapshot* operator->() const { return snapshot_.get(); }
  operator const WidgetSnapshot&() const { return *snapshot_; }
  // The very same value, not an equal one.
  bool isSameAs(const SharedSnapshot& other) const { return snapshot_ == other.snapshot_; }

  friend bool operator==(const SharedSnapshot& a, const SharedSnapshot& b) { return *a == *b; }
  friend bool operator==(const SharedSnapshot& a, const WidgetSnapshot& b) { return *a == b; }

 private:
  static const std::shared_ptr<const WidgetSnapshot>& empty() {
    static const auto shared = std::make_shared<const WidgetSnapshot>(emptySnapshot);
    return shared;
  }
  std::shared_ptr<const WidgetSnapshot> snapshot_;
};

}  // namespace brellan
