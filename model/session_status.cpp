#include "model/session_status.h"

#include <ostream>

namespace brellan {

SessionStatus::SessionStatus(Kind kind) : keyword_(keywordOf(kind)) {}

SessionStatus SessionStatus::fromKeyword(std::string keyword) {
  SessionStatus status;
  status.keyword_ = std::move(keyword);
  return status;
}

std::ostream& operator<<(std::ostream& out, const SessionStatus& status) { return out << status.keyword(); }

}  // namespace brellan
