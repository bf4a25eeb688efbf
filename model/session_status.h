#pragma once
// A session's status in the snapshot file: what the widget makes of its keyword, and the keyword as
// written, so that a snapshot read and written again keeps a keyword this version does not know.
// Keywords are compared exactly: "working", "needsInput", "idle", "closed"; anything else, the empty
// string included, is `other`.

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace brellan {

class SessionStatus {
 public:
  enum class Kind { working, needsInput, idle, closed, other };
  using enum Kind;

  SessionStatus() = default;
  // The status of that kind with its own keyword (`other` has the empty one).
  SessionStatus(Kind kind);  // NOLINT(google-explicit-constructor): `row.status = SessionStatus::idle`
  // The status a keyword read from a file stands for, keeping the keyword byte for byte.
  static SessionStatus fromKeyword(std::string keyword);

  // Reads the keyword in place with `fill(std::string&)`, a decoder's string reader (a snapshot of
  // many sessions spares a copy of each). False when `fill` fails.
  template <class Fill>
  bool readKeyword(Fill&& fill) {
    return fill(keyword_);
  }

  static constexpr Kind kindOfKeyword(std::string_view keyword);

  // Worked out from the keyword when asked (one comparison at most), so that a session is no larger
  // than its keyword.
  Kind kind() const { return kindOfKeyword(keyword_); }
  const std::string& keyword() const { return keyword_; }

  // The same status is the same keyword: two unknown keywords differ.
  friend bool operator==(const SessionStatus& a, const SessionStatus& b) { return a.keyword_ == b.keyword_; }
  friend bool operator==(const SessionStatus& status, Kind kind) { return status.kind() == kind; }

 private:
  std::string keyword_;
};

inline constexpr std::array<std::pair<SessionStatus::Kind, std::string_view>, 4> sessionStatusKeywords{{
    {SessionStatus::working, "working"},
    {SessionStatus::needsInput, "needsInput"},
    {SessionStatus::idle, "idle"},
    {SessionStatus::closed, "closed"},
}};

constexpr SessionStatus::Kind SessionStatus::kindOfKeyword(std::string_view keyword) {
  // The keywords differ in length: one comparison at most.
  for (const auto& [kind, word] : sessionStatusKeywords) {
    if (keyword.size() == word.size()) return keyword == word ? kind : other;
  }
  return other;
}

// "working", "needsInput", "idle", "closed"; empty for `other`.
constexpr std::string_view keywordOf(SessionStatus::Kind kind) {
  for (const auto& [known, word] : sessionStatusKeywords) {
    if (known == kind) return word;
  }
  return {};
}

// The keyword, for messages and test output.
std::ostream& operator<<(std::ostream& out, const SessionStatus& status);

}  // namespace brellan
