/*
 * Translates between status keywords and kinds through one table, so that reading and writing
 * agree on the same four words, and a word outside the table keeps its text.
 */
#include "model/session_status.h"

#include <array>
#include <ostream>
#include <utility>

namespace brellan {
namespace {

constexpr std::array<std::pair<SessionStatus::Kind, std::string_view>, 4> keywords{{
    {SessionStatus::working, "working"},
    {SessionStatus::needsInput, "needsInput"},
    {SessionStatus::idle, "idle"},
    {SessionStatus::closed, "closed"},
}};

}  // namespace

SessionStatus::SessionStatus(Kind kind) : kind_(kind), keyword_(keywordOf(kind)) {}

SessionStatus SessionStatus::fromKeyword(std::string keyword) {
  SessionStatus status;
  for (const auto& [kind, word] : keywords) {
    if (keyword == word) status.kind_ = kind;
  }
  // Moved only after the loop, which still compares against it.
  status.keyword_ = std::move(keyword);
  return status;
}

std::string_view keywordOf(SessionStatus::Kind kind) {
  for (const auto& [known, word] : keywords) {
    if (known == kind) return word;
  }
  // `other` has no row, so it ends here with an empty keyword and equals a status read from "".
  return {};
}

std::ostream& operator<<(std::ostream& out, const SessionStatus& status) { return out << status.keyword(); }

}  // namespace brellan
