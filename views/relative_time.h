#pragma once
// The row's time text: how long ago (or how soon) a session last changed, as a short phrase
// of the default locale, for example "20 sec. ago" or "in 3 days".

#include "platform/foundation/date.h"

#include <string>

namespace brellan {

// A new ICU formatter is made on every call; nothing is cached. Returns an empty text when ICU
// cannot place the dates on its calendar (instants millions of years away).
std::string relativeTimeText(foundation::Date updatedAt, foundation::Date now);

}  // namespace brellan
