#pragma once
// The options every subcommand takes: where the shared container is, and what time it is.
//   --container DIR   use DIR as the container, resolving nothing
//   --no-container    behave as if the container cannot be resolved
//   --now SECONDS     fix the clock, in seconds since 2001-01-01 00:00:00 UTC (or @UNIX_SECONDS),
//                     within largestExactDateSeconds of it

#include <CLI/CLI.hpp>

#include <memory>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/shared_container.h"

namespace brellan::host {

struct CommonOptions {
  std::string containerFolder;
  bool noContainer = false;
  double now = 0;
  CLI::Option* containerOption = nullptr;
  CLI::Option* nowOption = nullptr;
};

// Adds the three options to `command`, bound to `options`, which must live as long as the command.
void addCommonOptions(CLI::App& command, CommonOptions& options);

// The container the options name: the given folder, none, or the user's app-group container.
std::shared_ptr<const foundation::SharedContainer> makeContainer(const CommonOptions& options);

// A clock fixed at --now, or the system clock.
std::shared_ptr<const foundation::Clock> makeClock(const CommonOptions& options);

}  // namespace brellan::host
