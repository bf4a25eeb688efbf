#pragma once
// What became of one change of a shared file, for the callers that tell the user (the pin command,
// the desktop host). The widget itself acts on none of it.

#include <optional>
#include <string>

namespace brellan {

struct FileChange {
  bool done = false;
  // Why it was not done, in words fit for one line on stderr. Empty when it was done, and when
  // there was nothing to change.
  std::string problem;

  explicit operator bool() const { return done; }
};

// A change worked out under the shared lock and not yet written: the file's new bytes, or what
// became of the change when there is nothing to write.
struct PreparedWrite {
  std::optional<std::string> bytes;
  FileChange unwritten;
};

inline FileChange changed() { return FileChange{true, {}}; }
inline FileChange notChanged(std::string problem) { return FileChange{false, std::move(problem)}; }

// "<what>: <the errno's text>".
std::string withError(const std::string& what, int error);

}  // namespace brellan
