#pragma once
// A command that runs out of memory or of another resource it cannot do without (a thread, a
// descriptor) ends with one line on stderr and exit 1 instead of an abort: from a std::bad_alloc or a
// std::system_error it lets escape, from one thrown while another unwinds (the terminate handler), and
// from a fatal GLib error (GLib aborts when it cannot make a thread or a wake-up descriptor). A
// std::system_error whose errno is not one of running out (a filesystem_error for a path it may not
// read, say) ends the same way but is said as what it is: "stopped by a system error: …".

#include <functional>

namespace brellan::host {

inline constexpr int exhaustedExitCode = 1;

// Installs the terminate handler and the GLib handlers, once per process, then runs the command.
int runReportingExhaustion(const std::function<int()>& command);

}  // namespace brellan::host
