#pragma once
// What /proc tells about other processes, read without touching them or the files they hold.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brellan::companion {

// The start time of a process in clock ticks since boot (field 22 of /proc/<pid>/stat); absent when
// it does not run. `procRoot` is /proc, or a fixture's stand-in.
std::optional<std::uint64_t> processStartTicks(pid_t pid, const std::filesystem::path& procRoot = "/proc");

// Parses /proc/locks text: the pids that hold a lock on each inode of that device, by inode.
// Only granted locks count, not those waited for ("->" lines).
std::map<ino_t, std::vector<pid_t>> lockHolders(const std::string& procLocks, dev_t device);

// /proc/locks as text (bounded); empty when it cannot be read.
std::string readProcLocks(const std::filesystem::path& procRoot = "/proc");

// A process's command line's arguments (the first `most` of them), and its working folder, apart: a
// look at many processes reads the folder only of those whose arguments matter. Absent when they
// cannot be read (another user's process, one that ended).
std::optional<std::vector<std::string>> processArguments(pid_t pid, const std::filesystem::path& procRoot = "/proc",
                                                         std::size_t most = 64);
std::optional<std::filesystem::path> processFolder(pid_t pid, const std::filesystem::path& procRoot = "/proc");

// The pids of every process listed in /proc.
std::vector<pid_t> runningPids(const std::filesystem::path& procRoot = "/proc");

}  // namespace brellan::companion
