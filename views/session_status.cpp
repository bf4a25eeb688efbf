/*
 * Turns free text into an enum value that views can switch on; every keyword yields one.
 */
#include "views/session_status.h"

namespace brellan {

SessionStatus sessionStatus(std::string_view keyword) {
  if (keyword == "working") return SessionStatus::working;
  if (keyword == "needsInput") return SessionStatus::needsInput;
  if (keyword == "idle") return SessionStatus::idle;
  return SessionStatus::other;
}

}  // namespace brellan
