// render and tree: pick an entry (the timeline's first, --entry FILE, --preview or --placeholder),
// lay it out in a family, scheme and mode, and write an image of it or print its laid-out tree.

#include "host/cli/render_commands.h"

#include <cerrno>
#include <cstring>

#include "platform/foundation/message_text.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "host/cli/common_options.h"
#include "host/cli/help_text.h"
#include "platform/foundation/command_line_parse.h"
#include "platform/foundation/whole_file.h"
#include "platform/ui/backend/image_output.h"
#include "platform/widgetkit/widget_render.h"
#include "views/translations.h"

namespace brellan::host {
namespace {

// Larger than any snapshot the companion app writes; keeps a runaway input from filling memory.
constexpr std::size_t maxEntryBytes = 64 * 1024 * 1024;

// The names stay as the text that was typed. The validators in addRenderOptions refuse any name
// the ui parsers do not know, so later code dereferences the parse results without a test; a
// default written here must be such a name too.
struct RenderOptions {
  CommonOptions common;
  std::string family = "medium";
  std::string scheme = "light";
  std::string mode = "fullColor";
  int scale = 2;
  std::string entryFile;
  bool preview = false;
  bool placeholder = false;
  std::string locale;
  // Null until addRenderOptions sets it. chooseEntry asks it whether --entry was given, since
  // entryFile alone cannot tell.
  CLI::Option* entryOption = nullptr;
};

// Why the entry cannot be drawn, in the one line the command then says; its exit code is 2 (a bad
// input named on the command line).
struct EntryFailure {
  // Holds neither the program's name nor a line end: failWith adds both.
  std::string line;
};

// Hands `code` back so that a command's callback can report and return in one statement.
int failWith(const std::string& message, int code) {
  std::cerr << "brellan-widget: " << message << '\n';
  return code;
}

// Nameless: the option's type name already lists the names, and CLI11 would print them twice.
CLI::Validator oneOf(bool (*accepts)(const std::string&), const char* names) {
  // CLI11 takes an empty string as acceptance and any other text as the error to print. `accepts`
  // is a plain function pointer, so a lambda passed here cannot capture, and `names` is kept as a
  // pointer, so it has to be a literal or live as long as the validator.
  return CLI::Validator(
      [accepts, names](const std::string& text) {
        return accepts(text) ? std::string() : "expects one of " + std::string(names) + ", got '" + text + "'";
      },
      "");
}

// Shared by render and tree. CLI11 keeps references to the fields of `options` and writes them
// during the parse, so the struct must outlive this call.
void addRenderOptions(CLI::App& command, RenderOptions& options) {
  addCommonOptions(command, options.common);
  command.add_option("--family", options.family, "The widget size: small, medium, large or extraLarge")
      ->type_name("small|medium|large|extraLarge")
      ->check(oneOf([](const std::string& t) { return ui::parseWidgetFamily(t).has_value(); },
                    "small|medium|large|extraLarge"));
  command.add_option("--scheme", options.scheme, "The colour scheme: light or dark")
      ->type_name("light|dark")
      ->check(oneOf([](const std::string& t) { return ui::parseColorScheme(t).has_value(); }, "light|dark"));
  command.add_option("--mode", options.mode, "The rendering mode: fullColor, accented or vibrant")
      ->type_name("fullColor|accented|vibrant")
      ->check(oneOf([](const std::string& t) { return ui::parseWidgetRenderingMode(t).has_value(); },
                    "fullColor|accented|vibrant"));
  command.add_option("--scale", options.scale, "Pixels per point: 1, 2 or 3")
      ->type_name("1|2|3")
      ->check(CLI::IsMember({1, 2, 3}).description(""));
  options.entryOption =
      command.add_option("--entry", options.entryFile, "Render this entry JSON ({\"date\",\"snapshot\"}); - reads stdin; "
                         "not with --preview or --placeholder")
          ->type_name("FILE");
  auto* preview = command.add_flag("--preview", options.preview, "Render the gallery preview's entry (not with --placeholder)");
  auto* placeholder = command.add_flag("--placeholder", options.placeholder, "Render the placeholder entry");
  // In CLI11 an exclusion works in both directions, so these two lines make all three entry
  // sources mutually exclusive, whichever comes first on the command line.
  options.entryOption->excludes(preview)->excludes(placeholder);
  preview->excludes(placeholder);
  command.add_option("--locale", options.locale,
                     "Show the widget's texts and times in this locale, for example de_DE or ja_JP "
                     "(default: from LC_ALL, LC_MESSAGES or LANG)")
      ->type_name("LOCALE");
}

// An empty result comes with failure.line filled in; the text itself is not parsed here.
std::optional<std::string> readEntryText(const std::string& file, EntryFailure& failure) {
  if (file == "-") {
    std::string text;
    char chunk[65536];
    // The last, short read sets the stream's fail bit yet still delivers bytes, which gcount
    // reveals. With 70000 bytes of input the first read gives 65536, the second fails but leaves
    // 4464 to append, and the third gives 0 and ends the loop.
    while (std::cin.read(chunk, sizeof chunk) || std::cin.gcount() > 0) {
      text.append(chunk, static_cast<std::size_t>(std::cin.gcount()));
      // Tested after each chunk, so the buffer passes the limit by at most one chunk before
      // reading stops. An entry of exactly maxEntryBytes is accepted.
      if (text.size() > maxEntryBytes) {
        failure.line = "the entry on standard input is too large";
        return std::nullopt;
      }
    }
    return text;
  }
  auto text = foundation::readWholeFile(file, maxEntryBytes);
  if (!text) failure.line = "cannot read the entry file '" + file + "'";
  return text;
}

// The entry as the desktop host would get it from the widget's declaration, with its content view.
std::optional<widgetkit::RenderableEntry> chooseEntry(const RenderOptions& options,
                                                      const widgetkit::WidgetConfiguration& widget,
                                                      EntryFailure& failure) {
  // Both ways to an entry get the same services, so --now and the container options reach
  // readEntry as well as the provider.
  const widgetkit::HostServices services{makeClock(options.common), makeContainer(options.common)};
  if (options.entryOption->count() > 0) {
    if (!widget.readEntry) {
      failure.line = "--entry: this widget reads no entry files";
      return std::nullopt;
    }
    const auto text = readEntryText(options.entryFile, failure);
    if (!text) return std::nullopt;
    // When the text is refused, reading.entry is empty and reading.problem says why; the empty
    // entry then goes out through the same return as a good one.
    widgetkit::EntryReading reading = widget.readEntry(*text, services);
    if (!reading.entry) {
      failure.line = "the entry in '" + options.entryFile + "' is not an entry JSON {\"date\",\"snapshot\"}: " +
                     reading.problem;
    }
    return std::move(reading.entry);
  }
  const widgetkit::RenderableProvider provider = widget.makeProvider(services);
  widgetkit::TimelineProviderContext context;
  // The family counts twice: here it tells the provider which size is asked for, and in
  // layoutChosenEntry it sets the size laid out. An entry from --entry meets only the second.
  context.family = *ui::parseWidgetFamily(options.family);
  if (options.placeholder) return provider.placeholder(context);
  if (options.preview) {
    context.isPreview = true;
    return provider.snapshot(context);
  }
  // With neither flag the entry is the timeline's first; an empty timeline falls back to the
  // provider's snapshot for the same context.
  widgetkit::RenderableTimeline timeline = provider.timeline(context);
  if (!timeline.entries.empty()) return std::move(timeline.entries.front());
  return provider.snapshot(context);
}

// The steps render and tree share. An empty result means that chooseEntry failed and has set
// failure.line.
std::optional<widgetkit::WidgetLayout> layoutChosenEntry(const RenderOptions& options,
                                                         const widgetkit::WidgetConfiguration& widget,
                                                         EntryFailure& failure) {
  // Comes before the entry is chosen, so that making its content and laying it out both happen
  // after the locale is set. Without --locale nothing is changed here.
  if (!options.locale.empty()) useLocale(options.locale);
  const auto entry = chooseEntry(options, widget, failure);
  if (!entry) return std::nullopt;
  const widgetkit::WidgetEnvironment environment{*ui::parseWidgetFamily(options.family),
                                                 *ui::parseColorScheme(options.scheme),
                                                 *ui::parseWidgetRenderingMode(options.mode)};
  return widgetkit::layoutWidget(entry->content, environment);
}

}  // namespace

// This function returns before the command line is parsed, so the option values live in shared
// pointers that the callback copies. `widget` is captured by reference.
void addRenderCommand(CLI::App& app, const widgetkit::WidgetConfiguration& widget) {
  auto options = std::make_shared<RenderOptions>();
  auto out = std::make_shared<std::string>();
  CLI::App* command = app.add_subcommand("render", "Draw one entry of the widget to a PNG, SVG or PDF file");
  addRenderOptions(*command, *options);
  command->add_option("--out", *out, "The image to write; .png, .svg or .pdf")->type_name("PATH")->required();
  describeCommand(*command, "brellan-widget render --family large --scheme dark --out widget.png");
  foundation::runsReturningExitCode(*command, [options, out, &widget] {
    // Checked before the entry is read, so a wrong extension ends with status 2 without any
    // loading or layout.
    if (!ui::imageFormatForPath(*out)) {
      return failWith("--out: expects a path ending in .png, .svg or .pdf, got '" + *out + "'", 2);
    }
    EntryFailure failure;
    const auto layout = layoutChosenEntry(*options, widget, failure);
    if (!layout) return failWith(failure.line, 2);
    // Cleared so that a value left by the layout is not reported as the reason for a failed write.
    // If it is still 0 afterwards, the message ends after the path.
    errno = 0;
    if (!widgetkit::renderWidgetToFile(*layout, options->scale, *out)) {
      // Copied at once, because building the message below may itself change errno.
      const int error = errno;
      return failWith("cannot write " + foundation::quotedForMessage(*out, 300) +
                          (error == EPERM ? std::string(": it is a symbolic link into a folder that is not yours")
                           : error != 0   ? ": " + std::string(std::strerror(error))
                                          : std::string()),
                      1);
    }
    return 0;
  });
}

// Works like addRenderCommand, but has no output path, so the only failure it reports itself is an
// entry that cannot be had, with status 2.
void addTreeCommand(CLI::App& app, const widgetkit::WidgetConfiguration& widget) {
  auto options = std::make_shared<RenderOptions>();
  CLI::App* command = app.add_subcommand("tree", "Print the laid-out view tree of one entry as JSON");
  addRenderOptions(*command, *options);
  describeCommand(*command, "brellan-widget tree --family small --now 788961600 | jq '.root'");
  foundation::runsReturningExitCode(*command, [options, &widget] {
    EntryFailure failure;
    const auto layout = layoutChosenEntry(*options, widget, failure);
    if (!layout) return failWith(failure.line, 2);
    // Standard output carries the JSON alone, indented by two spaces, while failures go to stderr;
    // a program reading the pipe never has to separate them.
    std::cout << widgetkit::widgetTree(*layout).dump(2) << '\n' << std::flush;
    return 0;
  });
}

}  // namespace brellan::host
