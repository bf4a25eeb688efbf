/*
 * Starts the desktop host in place of the current process, locating it relative to the running
 * executable's own folder. A successful exec never returns, so everything after it handles failure
 * and ends in exit status 1.
 */
#include "host/cli/desktop_program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#ifndef BRELLAN_DESKTOP_PROGRAM_FROM_BINDIR
#error "BRELLAN_DESKTOP_PROGRAM_FROM_BINDIR must be defined by the build"
#endif

namespace brellan::host {

std::optional<std::filesystem::path> desktopProgramPath() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || self.empty()) return std::nullopt;
  return (self.parent_path() / BRELLAN_DESKTOP_PROGRAM_FROM_BINDIR).lexically_normal();
}

int execDesktopProgram(char** argv) {
  const auto program = desktopProgramPath();
  if (!program) {
    std::fprintf(stderr, "brellan-widget: cannot find the desktop host: /proc/self/exe does not name this program\n");
    return 1;
  }
  // A successful exec discards stdio buffers, so pending output must be written first.
  std::fflush(nullptr);
  ::execv(program->c_str(), argv);
  // Saved at once, since later library calls may overwrite errno.
  const int failure = errno;
  if (failure == ENOENT) {
    std::fprintf(stderr, "brellan-widget: the desktop host %s is missing (a build configured with "
                         "BRELLAN_BUILD_HOST=OFF has none)\n", program->c_str());
  } else {
    std::fprintf(stderr, "brellan-widget: cannot start the desktop host %s: %s\n", program->c_str(),
                 std::strerror(failure));
  }
  return 1;
}

}  // namespace brellan::host
