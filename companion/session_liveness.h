#pragma once
// Which processes have a session open: one inuse.<pid>.lock file per process. A process killed
// with SIGKILL leaves its file behind, so a file counts only while its pid is alive.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace brellan::companion {

// The pid a lock file's name gives, or absent for any other name.
std::optional<pid_t> lockFilePid(std::string_view fileName);

// The pids of the folder's lock files, sorted, alive or not.
std::vector<pid_t> lockFilePids(const std::filesystem::path& sessionFolder);

// Whether a process with that pid runs (one of another user counts too; one that has exited and
// waits to be reaped does not).
bool isProcessAlive(pid_t pid);

// A pidfd for the process (readable once it exits), or -1.
int openProcessHandle(pid_t pid);

}  // namespace brellan::companion
