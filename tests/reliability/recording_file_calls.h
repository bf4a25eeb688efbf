#pragma once
// A stand-in for the file-call seam that logs every call with the path it concerns and makes the
// k-th call fail (once), or every call from the k-th on (always), with a chosen errno.
// unlink is logged but never failed: it is how the store cleans up after a failure, and the
// tests check that it does.

#include <sys/types.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/file_calls.h"

namespace brellan::reliability {

enum class FileCall { open, read, write, fsync, fstat, close, rename, unlink, mkdir, flock };

const char* fileCallName(FileCall call);

struct FaultRule {
  long failAt = 0;  // 1-based index among the calls that may fail; 0: never fail, only record
  bool always = false;
  int error = EIO;
};

struct CallRecord {
  FileCall call;
  std::string path;    // the file named or, for calls on a descriptor, the file it was opened on
  std::string target;  // rename only: the new name
  bool injected = false;
  bool failed = false;
  int error = 0;  // errno of a failed call
};

// Whether a call of that kind failed for real (not injected) with that errno.
bool failedWith(const std::vector<CallRecord>& log, FileCall call, int error);

// Puts the recording calls in force for its lifetime. One at a time; thread-safe while installed.
class RecordingFileCalls {
 public:
  explicit RecordingFileCalls(FaultRule rule = {});
  ~RecordingFileCalls();
  RecordingFileCalls(const RecordingFileCalls&) = delete;
  RecordingFileCalls& operator=(const RecordingFileCalls&) = delete;

  std::vector<CallRecord> log() const;
  long failableCalls() const;
  long injectedFaults() const;

  // Used by the seam's functions.
  bool shouldFail(FileCall call);
  void record(CallRecord record);
  void opened(int fd, const char* path);
  std::string pathOf(int fd) const;
  void closed(int fd);

 private:
  FaultRule rule_;
  mutable std::mutex mutex_;
  long failable_ = 0;
  long injected_ = 0;
  std::vector<CallRecord> log_;
  std::unordered_map<int, std::string> openFiles_;
  foundation::ScopedFileCallsOverride override_;
};

// Broken promises in a log: a failed fsync tried again on the same file (for a folder: before
// anything new was renamed into it), or the file of a failed fsync renamed into place anyway.
// Empty when there are none.
std::vector<std::string> fsyncRetryViolations(const std::vector<CallRecord>& log);

}  // namespace brellan::reliability
