#pragma once
// A session's status in the snapshot file: what the widget makes of its keyword, and the keyword as
// written, so that a snapshot read and written again keeps a keyword this version does not know.
// Keywords are compared exactly: "working", "needsInput", "idle", "closed"; anything else, the empty
// string included, is `other`.

#include <iosfwd>
#include <string>
#include <string_view>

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

  Kind kind() const { return kind_; }
  const std::string& keyword() const { return keyword_; }

  // The same status is the same keyword: two unknown keywords differ.
  friend bool operator==(const SessionStatus& a, const SessionStatus& b) { return a.keyword_ == b.keyword_; }
  friend bool operator==(const SessionStatus& status, Kind kind) { return status.kind_ == kind; }

 private:
  Kind kind_ = Kind::other;
  std::string keyword_;
};

// "working", "needsInput", "idle", "closed"; empty for `other`.
std::string_view keywordOf(SessionStatus::Kind kind);

// The keyword, for messages and test output.
std::ostream& operator<<(std::ostream& out, const SessionStatus& status);

}  // namespace brellan
