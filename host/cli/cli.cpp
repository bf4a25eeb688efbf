#include "host/cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "host/cli/commands.h"
#include "host/cli/help_text.h"
#include "host/cli/render_commands.h"
#include "platform/foundation/command_line_parse.h"
#include "views/translations.h"

#ifndef BRELLAN_VERSION
#error "BRELLAN_VERSION must be defined by the build"
#endif

namespace brellan::host {
namespace {


bool isTopLevelOption(std::string_view word) {
  return word == "-h" || word == "--help" || word == "--version";
}

// CLI11 names an unknown first word or an option before the subcommand only as an argument it did
// not expect; these say what is wrong. Absent when the words are for CLI11 to judge.
std::optional<std::string> misplacedWord(const CLI::App& app, int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (isTopLevelOption(first)) return std::nullopt;
  auto isSubcommand = [&app](std::string_view word) {
    const std::string name(word);
    return !name.empty() && name.front() != '-' &&
           !app.get_subcommands([&name](const CLI::App* command) { return command->check_name(name); }).empty();
  };
  if (!first.empty() && first.front() != '-') {
    if (isSubcommand(first)) return std::nullopt;
    return "unknown subcommand '" + std::string(first) + "' (brellan-widget --help lists them)";
  }
  for (int i = 2; i < argc; ++i) {
    if (isSubcommand(argv[i])) {
      return "options go after the subcommand: brellan-widget " + std::string(argv[i]) + " " + std::string(first) +
             " ...";
    }
  }
  return std::nullopt;
}

}  // namespace

int runCommandLine(int argc, char** argv, const widgetkit::WidgetBundleDeclaration& bundle,
                   const DesktopRunner& runner) {
  // The language of every text and time the program shows, before any thread starts.
  useEnvironmentLocale();
  CLI::App app{"brellan-widget: a desktop widget showing your coding-agent sessions", "brellan-widget"};
  describeProgram(app);
  app.set_version_flag("--version", "brellan-widget " BRELLAN_VERSION);
  // At most one subcommand; none is reported below, after an unknown word has been named as such.
  app.require_subcommand(0, 1);
  addPlaceholderCommand(app);
  addSnapshotCommand(app);
  addTimelineCommand(app);
  // render, tree and run show the bundle's widget (it has one).
  if (!bundle.widgets.empty()) {
    addRenderCommand(app, bundle.widgets.front());
    addTreeCommand(app, bundle.widgets.front());
  }
  addBarCommand(app);
  addPinCommand(app);
  addCheckCommand(app);
  if (runner) addRunCommand(app, bundle, runner);

  if (auto message = misplacedWord(app, argc, argv)) return foundation::reportBadArgument("brellan-widget", *message);
  if (auto exitCode = foundation::parseCommandLine(app, argc, argv, "brellan-widget")) return *exitCode;
  if (app.get_subcommands().empty()) {
    std::cerr << "brellan-widget: a subcommand is required (brellan-widget --help lists them)\n";
    return 2;
  }
  return 0;
}

}  // namespace brellan::host
