/*
 * Routes file calls through wrappers that log them and can make a chosen one fail. Constructing a
 * RecordingFileCalls publishes it in `active` and then overrides the seam, after which each
 * wrapper finds it through recorder(). A wrapper asks shouldFail(), makes the real call or injects
 * an error, and hands the outcome to record(). Calls on a descriptor take their path from a table
 * that a successful open fills and close empties. The two log functions near the end work on a
 * copied log.
 */
#include "tests/reliability/recording_file_calls.h"

#include <atomic>
#include <filesystem>
#include <utility>

namespace brellan::reliability {
namespace {

std::atomic<RecordingFileCalls*> active{nullptr};

const foundation::FileCalls& real() { return foundation::libcFileCalls(); }

// There is no null check, so the wrappers may run only once install() has stored a recorder. The
// acquire pairs with the release there, so other threads see the recorder's members initialised.
RecordingFileCalls& recorder() { return *active.load(std::memory_order_acquire); }

// Runs `call` unless the plan says this one fails; logs either way.
template <class Result, class Real>
Result run(FileCall kind, std::string path, Real&& realCall, std::string target = {}) {
  RecordingFileCalls& calls = recorder();
  if (calls.shouldFail(kind)) {
    // errno is kept across record(), whose locking and allocation may change it, because the
    // caller reads it after the -1.
    const int error = errno;
    calls.record({kind, std::move(path), std::move(target), true, true, error});
    errno = error;
    return Result(-1);
  }
  const Result result = realCall();
  const int error = errno;
  // The logged error is 0 on success, since errno then only holds a leftover from an earlier call.
  calls.record({kind, std::move(path), std::move(target), false, result < 0, result < 0 ? error : 0});
  errno = error;
  return result;
}

int recordedOpen(const char* path, int flags, mode_t mode) {
  const int fd = run<int>(FileCall::open, path, [&] { return real().open(path, flags, mode); });
  if (fd >= 0) recorder().opened(fd, path);
  return fd;
}
ssize_t recordedRead(int fd, void* buffer, size_t count) {
  return run<ssize_t>(FileCall::read, recorder().pathOf(fd), [&] { return real().read(fd, buffer, count); });
}
ssize_t recordedWrite(int fd, const void* buffer, size_t count) {
  return run<ssize_t>(FileCall::write, recorder().pathOf(fd), [&] { return real().write(fd, buffer, count); });
}
int recordedFsync(int fd) {
  return run<int>(FileCall::fsync, recorder().pathOf(fd), [&] { return real().fsync(fd); });
}
int recordedFstat(int fd, struct stat* info) {
  return run<int>(FileCall::fstat, recorder().pathOf(fd), [&] { return real().fstat(fd, info); });
}
// Like close(2) on Linux, a failed close has still released the descriptor.
int recordedClose(int fd) {
  RecordingFileCalls& calls = recorder();
  const std::string path = calls.pathOf(fd);
  // The entry goes before the real close. Once the number is free, another thread's open may get
  // it, and erasing afterwards would drop that new entry.
  calls.closed(fd);
  const bool fail = calls.shouldFail(FileCall::close);
  // Saved at once, because the real close below runs even for an injected failure and may
  // overwrite errno.
  const int injectedError = errno;
  const int result = real().close(fd);
  const int error = fail ? injectedError : errno;
  calls.record({FileCall::close, path, {}, fail, fail || result < 0, fail || result < 0 ? error : 0});
  errno = error;
  return fail ? -1 : result;
}
int recordedRename(const char* from, const char* to) {
  return run<int>(FileCall::rename, from, [&] { return real().rename(from, to); }, to);
}
int recordedUnlink(const char* path) {
  return run<int>(FileCall::unlink, path, [&] { return real().unlink(path); });
}
int recordedMkdir(const char* path, mode_t mode) {
  return run<int>(FileCall::mkdir, path, [&] { return real().mkdir(path, mode); });
}
int recordedFlock(int fd, int operation) {
  return run<int>(FileCall::flock, recorder().pathOf(fd), [&] { return real().flock(fd, operation); });
}

// Filled by position, so the order must match the members of FileCalls. recordedFsync and
// recordedClose share a signature, so swapping them would still compile.
const foundation::FileCalls recordingCalls{
    recordedOpen,  recordedRead,   recordedWrite,  recordedFsync, recordedFstat,
    recordedClose, recordedRename, recordedUnlink, recordedMkdir, recordedFlock,
};

// Returns its argument only so that the constructor can call it within the initialiser of
// override_. That member is declared last, so the mutex, log and table exist before any wrapper
// can use them.
RecordingFileCalls* install(RecordingFileCalls* calls) {
  active.store(calls, std::memory_order_release);
  return calls;
}

}  // namespace

const char* fileCallName(FileCall call) {
  switch (call) {
    case FileCall::open: return "open";
    case FileCall::read: return "read";
    case FileCall::write: return "write";
    case FileCall::fsync: return "fsync";
    case FileCall::fstat: return "fstat";
    case FileCall::close: return "close";
    case FileCall::rename: return "rename";
    case FileCall::unlink: return "unlink";
    case FileCall::mkdir: return "mkdir";
    case FileCall::flock: return "flock";
  }
  return "?";
}

// `active` is set before the seam points at the recording calls, so no call finds it empty.
RecordingFileCalls::RecordingFileCalls(FaultRule rule) : rule_(rule), override_((install(this), recordingCalls)) {}

RecordingFileCalls::~RecordingFileCalls() = default;

bool RecordingFileCalls::shouldFail(FileCall call) {
  // Leaves before the counter moves, so an unlink does not shift the index that failAt refers to.
  if (call == FileCall::unlink) return false;
  std::lock_guard lock(mutex_);
  const long index = ++failable_;
  // With failAt 3, calls 1 and 2 pass and call 3 fails; call 4 and later fail only if `always` is
  // set.
  const bool fail = rule_.failAt > 0 && (index == rule_.failAt || (rule_.always && index > rule_.failAt));
  if (fail) {
    ++injected_;
    errno = rule_.error;
  }
  return fail;
}

void RecordingFileCalls::record(CallRecord record) {
  std::lock_guard lock(mutex_);
  log_.push_back(std::move(record));
}

void RecordingFileCalls::opened(int fd, const char* path) {
  std::lock_guard lock(mutex_);
  openFiles_[fd] = path;
}

// Gives an empty path for a descriptor not in the table, such as one opened before the recording
// began.
std::string RecordingFileCalls::pathOf(int fd) const {
  std::lock_guard lock(mutex_);
  const auto found = openFiles_.find(fd);
  return found == openFiles_.end() ? std::string() : found->second;
}

void RecordingFileCalls::closed(int fd) {
  std::lock_guard lock(mutex_);
  openFiles_.erase(fd);
}

std::vector<CallRecord> RecordingFileCalls::log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

long RecordingFileCalls::failableCalls() const {
  std::lock_guard lock(mutex_);
  return failable_;
}

long RecordingFileCalls::injectedFaults() const {
  std::lock_guard lock(mutex_);
  return injected_;
}

bool failedWith(const std::vector<CallRecord>& log, FileCall call, int error) {
  for (const CallRecord& record : log) {
    if (record.call == call && record.failed && !record.injected && record.error == error) return true;
  }
  return false;
}

// Compares each failed fsync with every later entry until a rename ends the scan, so three failed
// fsyncs of one path with no rename between them give three lines.
std::vector<std::string> fsyncRetryViolations(const std::vector<CallRecord>& log) {
  std::vector<std::string> violations;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].call != FileCall::fsync || !log[i].failed) continue;
    for (std::size_t j = i + 1; j < log.size(); ++j) {
      // A later fsync counts even if it succeeded: after a failure Linux may mark the unwritten
      // pages clean, so a second success proves nothing about the data.
      if (log[j].call == FileCall::fsync && log[j].path == log[i].path) {
        violations.push_back("fsync retried on " + log[i].path);
      }
      // A failed rename put nothing in place, so it neither breaks the promise nor ends the scan.
      // After a failed fsync of /c, a successful rename to /c/a ends it, as the parent path is /c.
      if (log[j].call == FileCall::rename && !log[j].failed) {
        if (log[j].path == log[i].path) violations.push_back("renamed into place after its fsync failed: " + log[i].path);
        // A later rename into a folder whose sync failed is a new change: syncing it again is no retry.
        if (std::filesystem::path(log[j].target).parent_path() == log[i].path) break;
      }
    }
  }
  return violations;
}

}  // namespace brellan::reliability
