#pragma once
// One dated entry of a timeline: what the host shows from `date` on.

#include "model/widget_snapshot.h"
#include "platform/foundation/date.h"

namespace brellan {

struct Entry {
  foundation::Date date;
  WidgetSnapshot snapshot;

  friend bool operator==(const Entry&, const Entry&) = default;
};

}  // namespace brellan
