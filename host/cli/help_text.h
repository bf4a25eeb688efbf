#pragma once
// How the command line's help reads: options without CLI11's validator and "Excludes:" notes, and
// a closing paragraph on every help with an example, where the shared container is and what a date is.

#include <CLI/CLI.hpp>

#include <string>

namespace brellan::host {

// Puts the help formatter and the closing paragraph on `app`; its subcommands made after this
// inherit the formatter.
void describeProgram(CLI::App& app);

// The closing paragraph of one subcommand's help: `example` (a whole command line) and the notes
// every help gives.
void describeCommand(CLI::App& command, const std::string& example);

}  // namespace brellan::host
