#pragma once
// What became of one change of a shared file, for the callers that tell the user (the pin command,
// the desktop host, the companion app). The outcome is a value: a reason, the file it concerns and
// the errno behind it. It is put in words only where it is told (describe), never matched as text.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace brellan {

enum class FileChangeReason {
  done,                  // the file now holds the change
  nothingToChange,       // the change found nothing to do (no session with the id); nothing written
  noContainer,           // the shared container cannot be resolved (no home folder, --no-container)
  noFolder,              // path: the container folder, which does not exist
  lockUnusable,          // path: the lock file; error: errno, 0 when it is not a regular file
  lockTimedOut,          // path: the lock file, held by another for longer than `patience`
  snapshotMissing,       // path: the snapshot file, which does not exist
  snapshotUnreadable,    // path: the snapshot file, which exists but cannot be read
  snapshotRefused,       // path: the snapshot file, read but refused by the decoder
  snapshotNotEncodable,  // the changed snapshot cannot be written as JSON within the read limit
  actionsUnreadable,     // path: the actions file, which exists but cannot be read (left as it was)
  actionsNotMovedAside,  // path: the refused actions file, which could not be renamed; error: errno
  actionsPastReadLimit,  // the actions file would grow past the read limit
  idNotUTF8,             // the pressed id is not valid UTF-8, so it cannot be written as JSON
  writeFailed,           // path: the file being replaced; error: errno
};

struct FileChange {
  FileChangeReason reason = FileChangeReason::nothingToChange;
  std::filesystem::path path;               // the file or folder the reason concerns; empty when none
  int error = 0;                            // the errno behind the reason; 0 when none
  std::chrono::milliseconds patience{0};    // lockTimedOut: how long the change waited

  bool done() const { return reason == FileChangeReason::done; }
  explicit operator bool() const { return done(); }
  // Not done and not merely "nothing to change".
  bool failed() const { return !done() && reason != FileChangeReason::nothingToChange; }
  friend bool operator==(const FileChange&, const FileChange&) = default;
};

// A change worked out under the shared lock and not yet written: the file's new bytes, or what
// became of the change when there is nothing to write.
struct PreparedWrite {
  std::optional<std::string> bytes;
  FileChange unwritten;
};

inline FileChange changed() { return FileChange{FileChangeReason::done, {}, 0, {}}; }
inline FileChange notChanged(FileChangeReason reason, std::filesystem::path path = {}, int error = 0) {
  return FileChange{reason, std::move(path), error, {}};
}

// The outcome in words fit for one line on stderr or a note; empty for done and nothingToChange.
std::string describe(const FileChange& change);

}  // namespace brellan
