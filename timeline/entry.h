#pragma once
// One dated entry of a timeline: what the host shows from `date` on.

#include "platform/foundation/date.h"
#include "timeline/shared_snapshot.h"

namespace brellan {

struct Entry {
  foundation::Date date;
  SharedSnapshot snapshot;

  friend bool operator==(const Entry&, const Entry&) = default;
};

}  // namespace brellan
