/*
 * Turns the outcome of a shared-file change into one phrase for a person to read. The switch picks
 * the wording by reason and uses the path, errno or patience only where that wording needs it, so
 * whoever builds a FileChange must fill those fields for its reason. Done and no-op outcomes give
 * an empty string.
 */
#include "store/file_change.h"

#include <system_error>

#include "model/json_limits.h"

namespace brellan {
namespace {

// "<what>: <the errno's text>".
std::string withError(const std::string& what, int error) {
  return what + ": " + std::error_code(error, std::generic_category()).message();
}

// The patience in seconds as "10.0" or "0.02": four characters at most.
std::string seconds(std::chrono::milliseconds patience) { return std::to_string(patience.count() / 1000.0).substr(0, 4); }

}  // namespace

std::string describe(const FileChange& change) {
  const std::string path = change.path.string();
  switch (change.reason) {
    case FileChangeReason::done:
    case FileChangeReason::nothingToChange:
      return {};
    case FileChangeReason::noContainer:
      return "the shared container cannot be found";
    case FileChangeReason::noFolder:
      return "the container folder " + path + " does not exist";
    case FileChangeReason::lockUnusable:
      // Zero means no errno lies behind the failure, so withError would print the text for error 0
      // instead of the real cause.
      if (change.error == 0) return "cannot use the lock file " + path + ": not a regular file";
      return withError("cannot use the lock file " + path, change.error);
    case FileChangeReason::lockTimedOut:
      return "the lock file " + path + " stayed locked for more than " + seconds(change.patience) + " s";
    case FileChangeReason::snapshotMissing:
      return "there is no snapshot file " + path;
    case FileChangeReason::snapshotUnreadable:
      return "the snapshot file " + path + " cannot be read";
    case FileChangeReason::snapshotRefused:
      return "the snapshot file " + path + " is refused";
    case FileChangeReason::snapshotNotEncodable:
      return "the changed snapshot cannot be written as JSON within the read limit";
    case FileChangeReason::actionsUnreadable:
      return "the actions file " + path + " cannot be read (left as it was)";
    case FileChangeReason::actionsNotMovedAside:
      return withError("cannot move the refused actions file " + path + " aside", change.error);
    case FileChangeReason::actionsPastReadLimit:
      // Shifting right by 20 divides by 1,048,576 and drops the remainder, so a limit that is not
      // a whole number of MiB would be understated.
      return "the actions file would grow past the read limit of " + std::to_string(maxJSONDocumentBytes >> 20) + " MiB";
    case FileChangeReason::idNotUTF8:
      return "the id is not valid UTF-8";
    case FileChangeReason::writeFailed:
      return withError("cannot write " + path, change.error);
  }
  // Each enumerator returns above, so only a value outside the enum gets here; a newly added
  // reason needs its own case or it is reported as silence.
  return {};
}

}  // namespace brellan
