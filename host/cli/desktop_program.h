#pragma once
// The desktop host is a program of its own, brellan-widget-desktop, so that only `run` loads GTK
// (and the 70-odd libraries that come with it). `run` reads and checks its command line, then hands it
// unchanged to that program in the same process (exec): the process id, the exit status and the
// signals a service manager sends stay those of `brellan-widget run`.

#include <filesystem>
#include <optional>

namespace brellan::host {

// Where the desktop host program is: <this program's folder>/<from the installed program folder to
// the helper program folder>/brellan-widget-desktop. The build tree has the installed layout.
// Nothing when /proc cannot tell this program's folder.
std::optional<std::filesystem::path> desktopProgramPath();

// Replaces this process by the desktop host program run with `argv`. Returns only when that fails,
// after one line on stderr: the exit status.
int execDesktopProgram(char** argv);

}  // namespace brellan::host
