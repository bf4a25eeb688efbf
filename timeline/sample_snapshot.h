#pragma once
// The made-up content of the placeholder and of an empty gallery preview.

#include "model/widget_snapshot.h"
#include "platform/foundation/clock.h"

namespace brellan {

// Made on the first call in the process, with its times taken from that call's clock (T), and
// handed out unchanged after that, even to calls with another clock; racing first calls make it once.
const WidgetSnapshot& sampleSnapshot(const foundation::Clock& clock);

// The three sample sessions dated against `now`, saved at `savedAt`.
WidgetSnapshot makeSampleSnapshot(foundation::Date now, foundation::Date savedAt);

}  // namespace brellan
