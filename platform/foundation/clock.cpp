/*
 * Reads the system clock as Unix time and shifts it to the reference date, so Unix second
 * 978307200 gives 0.
 */
#include "platform/foundation/clock.h"

#include <chrono>

namespace brellan::foundation {

Date SystemClock::now() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const double seconds = std::chrono::duration<double>(sinceEpoch).count();
  return Date{seconds - unixEpochToReferenceDate};
}

}  // namespace brellan::foundation
