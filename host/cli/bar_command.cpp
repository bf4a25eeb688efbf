// `brellan-widget bar [--format waybar|i3blocks|plain] [--follow]`, with the common options.

#include <glib-unix.h>
#include <glib.h>

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <string>

#include "host/cli/bar_feed.h"
#include "host/cli/bar_follow.h"
#include "host/cli/bar_summary.h"
#include "host/cli/commands.h"
#include "host/cli/common_options.h"
#include "host/cli/help_text.h"
#include "host/cli/output_hangup.h"
#include "platform/foundation/command_line_parse.h"
#include "timeline/provider.h"

namespace brellan::host {
namespace {

// The command's callback holds this through a shared pointer: CLI11 writes the parsed values into
// these fields after addBarCommand has returned, so they must outlive that call.
struct BarArguments {
  CommonOptions common;
  std::string format = "waybar";
  bool follow = false;
};

// Absent for "json" as well as for unknown words, because json is not a BarFormat: the validator
// and the callback each test for it separately.
std::optional<BarFormat> parseBarFormat(const std::string& text) {
  if (text == "waybar") return BarFormat::waybar;
  if (text == "i3blocks") return BarFormat::i3blocks;
  if (text == "plain") return BarFormat::plain;
  return std::nullopt;
}

// The flush matters when stdout is a pipe to a bar: the stream would otherwise hold lines back in
// its buffer while the process sleeps.
void printLine(const std::string& line) { std::cout << line << '\n' << std::flush; }

// Runs from the main loop's dispatch, not in signal context, so it may call GLib. Keeping the
// source installed leaves its id valid for the g_source_remove after the loop ends.
gboolean quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_CONTINUE;
}

}  // namespace

void addBarCommand(CLI::App& app) {
  auto arguments = std::make_shared<BarArguments>();
  CLI::App* command = app.add_subcommand("bar", "Print the widget's summary for a status bar (Waybar, i3blocks, polybar)");
  addCommonOptions(*command, arguments->common);
  command->add_option("--format", arguments->format, "waybar: a JSON line for a custom module (the default); "
                                                     "i3blocks: text, short text, colour (with --follow, one JSON line for "
                                                     "format=json); plain: the text; json: the state, the counts "
                                                     "and every session with its id, for a desktop shell's indicator")
      ->type_name("waybar|i3blocks|plain|json")
      ->check(CLI::Validator(
          [](const std::string& text) -> std::string {
            // CLI11 takes an empty string as acceptance and any other text as the error to report.
            return text == "json" || parseBarFormat(text)
                       ? std::string()
                       : "expects waybar, i3blocks, plain or json, got '" + text + "'";
          },
          ""));
  command->add_flag("--follow", arguments->follow,
                    "Keep running and print a new line whenever the summary changes (no polling)");
  describeCommand(*command, "brellan-widget bar --format i3blocks --follow");
  foundation::runsReturningExitCode(*command, [arguments] {
    const auto clock = makeClock(arguments->common);
    const auto container = makeContainer(arguments->common);
    const bool feed = arguments->format == "json";
    // The validator lets through one word that parseBarFormat does not know, json. The fallback
    // then goes unused, since feed selects feedLine.
    const BarFormat chosen = parseBarFormat(arguments->format).value_or(BarFormat::plain);
    // The plain i3blocks form spans three lines, which a follower cannot send as one update, so
    // --follow switches it to the one-line JSON form.
    const BarFormat format = arguments->follow && chosen == BarFormat::i3blocks ? BarFormat::i3blocksFollow : chosen;
    // The snapshot as the file holds it now; the line for it at any date.
    auto lineAt = [clock, container, format, feed]() -> std::function<std::string(double)> {
      const Provider provider(*clock, *container);
      // Shared, never copied: a file of many sessions is held once, whatever the number of lines.
      SharedSnapshot snapshot;
      // The callback writes to a local by reference, so it has to run before getSnapshot returns.
      provider.getSnapshot({}, [&snapshot](Entry entry) { snapshot = std::move(entry.snapshot); });
      // Reads no file: the caller can try many dates against one snapshot, and must call lineAt
      // again to see a newer one.
      return [snapshot, format, feed](double date) {
        const Entry entry{foundation::Date{date}, snapshot};
        return feed ? feedLine(entry) : formatBar(summarize(entry), format);
      };
    };
    if (!arguments->follow) {
      printLine(lineAt()(clock->now().secondsSinceReferenceDate));
      return 0;
    }
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    const guint term = g_unix_signal_add(SIGTERM, &quit, loop);
    const guint interrupt = g_unix_signal_add(SIGINT, &quit, loop);
    {
      // The inner scope destroys the follower and then the hangup watch while the loop still
      // exists, because the watch's callback uses the loop pointer.
      const OutputHangupWatch hangup(STDOUT_FILENO, [loop] { g_main_loop_quit(loop); });
      // The constructor already prints the first line, before the loop runs.
      BarFollower follower(*container, clock, lineAt, &printLine);
      g_main_loop_run(loop);
    }
    // Both signal sources carry the loop pointer, so they go before the loop's reference is
    // dropped.
    g_source_remove(term);
    g_source_remove(interrupt);
    g_main_loop_unref(loop);
    return 0;
  });
}

}  // namespace brellan::host
