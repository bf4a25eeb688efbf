#include "host/cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <string>

#include "host/cli/commands.h"
#include "host/cli/render_commands.h"
#include "host/cli/run_command.h"

namespace brellan::host {
namespace {

// CLI11's own failure message takes two lines; a bad argument gets exactly one.
int reportBadArgument(const CLI::ParseError& error) {
  std::string message = error.what();
  std::replace(message.begin(), message.end(), '\n', ' ');
  std::cerr << "brellan-widget: " << message << '\n';
  return 2;
}

}  // namespace

int runCommandLine(int argc, char** argv, const widgetkit::WidgetBundleDeclaration* bundle) {
  CLI::App app{"brellan-widget: a desktop widget showing your coding-agent sessions", "brellan-widget"};
  // At most one subcommand; none is reported below, after an unknown word has been named as such.
  app.require_subcommand(0, 1);
  addPlaceholderCommand(app);
  addSnapshotCommand(app);
  addTimelineCommand(app);
  addRenderCommand(app);
  addTreeCommand(app);
  addPinCommand(app);
  if (bundle != nullptr) addRunCommand(app, *bundle);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::RuntimeError& failure) {
    return failure.get_exit_code();
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);
    return reportBadArgument(error);
  }
  if (app.get_subcommands().empty()) {
    std::cerr << "brellan-widget: a subcommand is required (see --help)\n";
    return 2;
  }
  return 0;
}

}  // namespace brellan::host
