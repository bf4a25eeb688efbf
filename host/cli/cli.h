#pragma once
// The brellan-widget command line: subcommands that print the provider's answers as JSON,
// run a pin press, and (added by other parts of the host) render and run the widget.

#include "host/cli/run_command.h"

namespace brellan::host {

// Parses and runs one subcommand. Returns the process exit code: 0 on success, 2 for a bad
// argument (reported in one line on stderr, nothing written to stdout).
// `render`, `tree` and `run` show the bundle's widget (`bundle` comes from the program's main);
// `run` ends in `runner`.
int runCommandLine(int argc, char** argv, const widgetkit::WidgetBundleDeclaration& bundle,
                   const DesktopRunner& runner);

}  // namespace brellan::host
