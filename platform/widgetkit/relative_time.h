#pragma once
// The row's time text: how long ago (or how soon) a session last changed, as a short phrase
// of the default locale, for example "20 sec. ago" or "in 3 days". Now, and up to a second ahead of now
// (the companion's clock a little before this one), reads as just past: "0 sec. ago".

#include "platform/foundation/date.h"

#include <optional>
#include <string>

namespace brellan::widgetkit {

// In the default locale at the time of the call; ICU's formatter for it is made once per thread and
// locale. Returns an empty text when ICU cannot place the dates on its calendar (instants millions of
// years away).
std::string relativeTimeText(foundation::Date updatedAt, foundation::Date now);

// The first moment after `after` at which the text reads differently from what it reads at `after`
// (in the default locale and time zone), found from the unit it reads in: the next whole second, the
// half minute or half hour where the rounding moves, the next calendar day, week, month or year, or
// where the unit itself changes. None when ICU cannot place the dates on its calendar.
std::optional<foundation::Date> nextRelativeTimeChange(foundation::Date updatedAt, foundation::Date after);

}  // namespace brellan::widgetkit
