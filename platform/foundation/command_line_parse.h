#pragma once
// How both programs end a parse: help and version printed (exit 0), the exit code a command's work
// returned passed on, and a bad argument reported in exactly one line "<program>: <message>" (exit 2).
// Header-only, so foundation itself does not depend on CLI11; each program links it.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace brellan::foundation {

// CLI11's own failure message takes two lines; a bad argument gets exactly one.
inline int reportBadArgument(std::string_view program, std::string message) {
  std::replace(message.begin(), message.end(), '\n', ' ');
  std::cerr << program << ": " << message << '\n';
  return 2;
}

// Makes `work` the command's callback: it runs once the whole command line parsed, and what it returns
// is the program's exit code. Commands return their codes; only here does a code that is not 0 become
// CLI11's way of ending a parse, which parseCommandLine turns back into the code.
inline void runsReturningExitCode(CLI::App& command, std::function<int()> work) {
  command.callback([work = std::move(work)] {
    if (const int code = work(); code != 0) throw CLI::RuntimeError(code);
  });
}

// Parses and runs the chosen subcommand's callback; nullopt when the caller goes on, else the exit code.
inline std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv, std::string_view program) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::RuntimeError& failure) {
    return failure.get_exit_code();
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);
    return reportBadArgument(program, error.what());
  }
  return std::nullopt;
}

}  // namespace brellan::foundation
