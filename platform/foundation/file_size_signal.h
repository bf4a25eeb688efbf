#pragma once
// Writing past the file size limit (ulimit -f) sends SIGXFSZ, which ends the process by default,
// half-way through a write and with its temporary file left behind. Ignored, the write fails with
// EFBIG and takes the failure path every writer of the shared files has.

namespace brellan::foundation {

// Every program of the project calls this first thing in main.
void ignoreFileSizeSignal();

}  // namespace brellan::foundation
