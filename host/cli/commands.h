#pragma once
// Each subcommand registers itself on the application through one of these.
// A subcommand does its work in its callback (foundation::runsReturningExitCode), which runs only
// after the whole command line parsed and returns the program's exit code.

#include <CLI/CLI.hpp>

namespace brellan::host {

void addPlaceholderCommand(CLI::App& app);
void addSnapshotCommand(CLI::App& app);
void addTimelineCommand(CLI::App& app);
void addPinCommand(CLI::App& app);
void addCheckCommand(CLI::App& app);
void addBarCommand(CLI::App& app);

}  // namespace brellan::host
