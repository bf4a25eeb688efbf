// The subcommands that print the timeline provider's answers: placeholder, snapshot, timeline.

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "host/cli/commands.h"
#include "host/cli/common_options.h"
#include "timeline/entry_json.h"
#include "host/cli/help_text.h"
#include "platform/foundation/command_line_parse.h"
#include "timeline/provider.h"

namespace brellan::host {
namespace {

// Ends the entry or timeline written to standard output, or says why it could not be; the exit code.
int print(bool written) {
  // Callers try to write the JSON before calling this and pass in the result, so only the closing
  // newline or the error line remains.
  if (!written) {
    std::cerr << "brellan-widget: the snapshot cannot be written as JSON\n";
    return 1;
  }
  std::cout << '\n' << std::flush;
  return 0;
}

// Builds what a command needs from its parsed options. Members are initialised in the order they
// are declared, so clock and container must stay above provider, whose constructor call
// dereferences both.
struct ProviderSetup {
  std::shared_ptr<const foundation::Clock> clock;
  std::shared_ptr<const foundation::SharedContainer> container;
  Provider provider;

  explicit ProviderSetup(const CommonOptions& options)
      : clock(makeClock(options)), container(makeContainer(options)), provider(*clock, *container) {}
};

}  // namespace

void addPlaceholderCommand(CLI::App& app) {
  // Held by shared pointer because the callback reads the options when the command runs, after
  // this function has returned; the lambda's copy keeps them alive.
  auto options = std::make_shared<CommonOptions>();
  CLI::App* command = app.add_subcommand("placeholder", "Print the placeholder entry");
  addCommonOptions(*command, *options);
  describeCommand(*command, "brellan-widget placeholder --now @$(date +%s)");
  foundation::runsReturningExitCode(*command, [options] {
    const ProviderSetup setup(*options);
    return print(writeEntryJSON(std::cout, setup.provider.placeholder({})));
  });
}

void addSnapshotCommand(CLI::App& app) {
  auto options = std::make_shared<CommonOptions>();
  // CLI11 writes the flag through a reference while parsing, so this bool has to outlive the
  // function just as the options do.
  auto preview = std::make_shared<bool>(false);
  CLI::App* command = app.add_subcommand("snapshot", "Print the snapshot entry");
  addCommonOptions(*command, *options);
  command->add_flag("--preview", *preview, "Ask as the host's gallery preview does");
  describeCommand(*command, "brellan-widget snapshot --container /tmp/c --now 788961600");
  foundation::runsReturningExitCode(*command, [options, preview] {
    const ProviderSetup setup(*options);
    widgetkit::TimelineProviderContext context;
    context.isPreview = *preview;
    // Stays false if the provider does not call back, and the command then exits with 1. The
    // lambda refers to this local, so the callback has to run before this scope ends.
    bool written = false;
    setup.provider.getSnapshot(context, [&written](Entry entry) { written = writeEntryJSON(std::cout, entry); });
    return print(written);
  });
}

void addTimelineCommand(CLI::App& app) {
  auto options = std::make_shared<CommonOptions>();
  CLI::App* command = app.add_subcommand("timeline", "Print the timeline: two entries and the reload policy");
  addCommonOptions(*command, *options);
  describeCommand(*command, "brellan-widget timeline --now @$(date +%s) | jq '.policy'");
  foundation::runsReturningExitCode(*command, [options] {
    const ProviderSetup setup(*options);
    bool written = false;
    // The callback returns nothing, so the writer's result leaves through the captured local and
    // becomes the exit code.
    setup.provider.getTimeline({}, [&written](widgetkit::Timeline<Entry> timeline) {
      written = writeTimelineJSON(std::cout, timeline);
    });
    return print(written);
  });
}

}  // namespace brellan::host
