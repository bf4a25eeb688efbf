/*
 * Keeps one process-wide pointer to the table of file calls in force. It starts at the libc table;
 * an override swaps it and later puts the earlier one back.
 */
#include "platform/foundation/file_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace brellan::foundation {
namespace {

// open(2) is variadic, so it needs a plain wrapper to be taken by address.
int libcOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

const FileCalls libcCalls{
    libcOpen, ::read, ::write, ::fsync, ::fstat, ::close, ::rename, ::unlink, ::mkdir, ::flock,
};

std::atomic<const FileCalls*> current{&libcCalls};

}  // namespace

const FileCalls& libcFileCalls() { return libcCalls; }

const FileCalls& fileCalls() { return *current.load(std::memory_order_acquire); }

// The exchange returns the table it replaces, so nested overrides unwind properly when destroyed
// in reverse order.
ScopedFileCallsOverride::ScopedFileCallsOverride(const FileCalls& calls)
    : previous_(current.exchange(&calls, std::memory_order_acq_rel)) {}

ScopedFileCallsOverride::~ScopedFileCallsOverride() { current.store(previous_, std::memory_order_release); }

}  // namespace brellan::foundation
