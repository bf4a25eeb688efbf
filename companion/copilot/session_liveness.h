#pragma once
// Which processes have a session open: one inuse.<pid>.lock file per process. A process killed
// with SIGKILL leaves its file behind, so a file counts only while its pid is alive.

#include <sys/types.h>

#include <optional>
#include <string_view>
#include <vector>

#include "companion/core/process_liveness.h"

namespace brellan::companion {

// The pid a lock file's name gives, or absent for any other name.
std::optional<pid_t> lockFilePid(std::string_view fileName);

// The pids of the lock files in an open session folder, sorted, alive or not. The listing is read
// through that handle, which must not have been listed from before (its position moves).
std::vector<pid_t> lockFilePids(int sessionFolder);

}  // namespace brellan::companion
