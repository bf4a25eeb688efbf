// `brellan-widget run [--family F]... [--corner C] [--margin N] [--settings FILE] [--scheme light|dark]
//                     [--mode M] [--preview] [--preview-until-snapshot] [--debug-dump FILE]
//                     [--backend auto|x11|wayland]`, with the common options.

#include "host/cli/run_command.h"
#include "host/cli/resource_exhaustion.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/cli/cli.h"
#include "host/cli/common_options.h"
#include "host/cli/help_text.h"
#include "host/logic/placement.h"
#include "platform/foundation/command_line_parse.h"
#include "platform/foundation/file_size_signal.h"

namespace brellan::host {
namespace {

// The values as typed. The empty strings and the zero margin are not defaults: runOptions copies a
// valued option only when it was given, and leaves the rest as RunOptions has them.
struct RunArguments {
  CommonOptions common;
  std::vector<std::string> families;
  std::string corner;
  int margin = 0;
  std::string settingsFile;
  std::string scheme;
  std::string mode;
  bool preview = false;
  bool previewUntilSnapshot = false;
  std::string debugDump;
  std::string backend;
};

// The validator holds its own copy of the supported families, so it does not depend on `widget`
// after this call.
CLI::Validator familyOf(const widgetkit::WidgetConfiguration& widget) {
  return CLI::Validator(
      [families = widget.supportedFamilies](const std::string& text) -> std::string {
        // Parsed first, so that a misspelling and an unsupported size get different messages. For
        // a widget that comes in small and medium, \"huge\" is told the four names, while
        // \"extraLarge\" is told that the widget does not come in it.
        const auto family = ui::parseWidgetFamily(text);
        if (!family) return "expects small, medium, large or extraLarge, got '" + text + "'";
        if (std::find(families.begin(), families.end(), *family) == families.end()) {
          return "the widget does not come in the family '" + text + "'";
        }
        return {};
      },
      "");  // nameless, as every validator here: the type name says what the value is
}

// `expected` is copied into the validator, so a temporary string will do. `accepts` must be a
// function or a lambda without captures.
CLI::Validator oneOf(std::string expected, bool (*accepts)(const std::string&)) {
  return CLI::Validator(
      [expected, accepts](const std::string& text) -> std::string {
        return accepts(text) ? std::string() : "expects " + expected + ", got '" + text + "'";
      },
      "");
}

// Call this only after a successful parse: it asks `command` which options were given, and it
// relies on the validators having accepted each name it dereferences.
RunOptions runOptions(const RunArguments& arguments, const CLI::App& command) {
  RunOptions options;
  // Order and repeats are kept, so --family small --family small yields two entries. Without
  // --family the list gets nothing from here.
  for (const std::string& text : arguments.families) options.families.push_back(*ui::parseWidgetFamily(text));
  if (command.count("--corner") > 0) options.corner = parseCorner(arguments.corner);
  // The count tells --margin 0 from no --margin at all; the number alone would be 0 in both cases.
  if (command.count("--margin") > 0) options.margin = arguments.margin;
  if (command.count("--settings") > 0) options.settingsFile = arguments.settingsFile;
  // The parser's optional is stored as it is, whereas the mode below is dereferenced first. A
  // scheme that was not given is left unset here, and the desktop's preference applies.
  if (command.count("--scheme") > 0) options.scheme = ui::parseColorScheme(arguments.scheme);
  if (command.count("--mode") > 0) options.mode = *ui::parseWidgetRenderingMode(arguments.mode);
  // Flags need no count: false already means that the flag was not given.
  options.preview = arguments.preview;
  options.previewUntilSnapshot = arguments.previewUntilSnapshot;
  if (command.count("--debug-dump") > 0) options.debugDump = arguments.debugDump;
  if (command.count("--backend") > 0) options.backend = parseBackendChoice(arguments.backend);
  return options;
}

}  // namespace

// An empty bundle gets no `run` subcommand, since front() needs at least one widget. Further
// widgets in the bundle are not used here. `widget` refers into the bundle, which is why the
// bundle has to outlive the parse.
void addRunCommand(CLI::App& app, const widgetkit::WidgetBundleDeclaration& bundle, DesktopRunner runner) {
  if (bundle.widgets.empty()) return;
  const widgetkit::WidgetConfiguration& widget = bundle.widgets.front();
  auto arguments = std::make_shared<RunArguments>();
  CLI::App* command = app.add_subcommand("run", "Show the widget on the desktop, below the windows");
  addCommonOptions(*command, arguments->common);
  command->add_option("--family", arguments->families, "A widget of this size (small, medium, large, extraLarge); "
                                                        "repeat for more widgets (default: the settings file's families, else one medium)")
      ->type_name("FAMILY")
      ->check(familyOf(widget));
  command->add_option("--corner", arguments->corner, "The corner the widgets sit in (default: top-right)")
      ->type_name("top-left|top-right|bottom-left|bottom-right")
      ->check(oneOf("top-left, top-right, bottom-left or bottom-right",
                    [](const std::string& text) { return parseCorner(text).has_value(); }));
  // The help text and the check both use maximumMargin, so they stay in step when it changes. Both
  // ends of the range are accepted.
  command->add_option("--margin", arguments->margin, "Points between the screen edges and the widgets, 0 to " + std::to_string(maximumMargin) + " (default: 24)")
      ->type_name("POINTS")
      ->check(CLI::Range(0, maximumMargin).description(""));
  // A path that does not exist, or that is a folder, is refused during the parse, before the
  // runner is called.
  command->add_option("--settings", arguments->settingsFile,
                      "Read the settings from FILE instead of $XDG_CONFIG_HOME/brellan-widget/settings.ini")
      ->type_name("FILE")
      ->check(CLI::ExistingFile.description(""));
  command->add_option("--scheme", arguments->scheme, "Light or dark, instead of the desktop's preference")
      ->type_name("light|dark")
      ->check(oneOf("light or dark", [](const std::string& text) { return ui::parseColorScheme(text).has_value(); }));
  command->add_option("--mode", arguments->mode, "The rendering mode (default: fullColor)")
      ->type_name("fullColor|accented|vibrant")
      ->check(oneOf("fullColor, accented or vibrant",
                    [](const std::string& text) { return ui::parseWidgetRenderingMode(text).has_value(); }));
  auto* preview = command->add_flag("--preview", arguments->preview,
                                    "Show the gallery preview entry (sample sessions when there are none)");
  // The exclusion holds in both directions, so it needs stating only once, here, where `preview`
  // already exists.
  command->add_flag("--preview-until-snapshot", arguments->previewUntilSnapshot,
                    "Show the sample sessions until the companion has written a snapshot, then the timeline")
      ->excludes(preview);
  // Has no check, unlike --settings: the file is an output and need not exist yet.
  command->add_option("--debug-dump", arguments->debugDump,
                      "Rewrite FILE with what the windows show (JSON) after every frame")
      ->type_name("FILE");
  command->add_option("--backend", arguments->backend,
                      "How windows open: auto (through Xwayland on GNOME's Wayland session, which has no "
                      "layer-shell), x11 or wayland (default: the settings file's, else auto)")
      ->type_name("auto|x11|wayland")
      ->check(oneOf("auto, x11 or wayland", [](const std::string& text) { return parseBackendChoice(text).has_value(); }));
  describeCommand(*command, "brellan-widget run --family small --family large --corner bottom-left");
  // `command` can be captured as a plain pointer because the app owns the subcommand. The
  // arguments are shared with the callback, and the conversion waits until it runs, when the parse
  // has filled them in.
  foundation::runsReturningExitCode(*command, [arguments, command, &widget, runner = std::move(runner)] {
    return runner(widget, arguments->common, runOptions(*arguments, *command));
  });
}

// The signal is dealt with first, before any command can write a file. The parse runs inside
// runReportingExhaustion as well, so running out of memory while reading the options also ends in
// one line. The lambda may capture by reference because it is run before this function returns.
int runBundleCommandLine(const widgetkit::WidgetBundleDeclaration& bundle, int argc, char** argv,
                         const DesktopRunner& runner) {
  foundation::ignoreFileSizeSignal();
  return runReportingExhaustion([&] { return runCommandLine(argc, argv, bundle, runner); });
}

}  // namespace brellan::host
