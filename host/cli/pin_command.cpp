// The pin subcommand: presses a session's pin button from a shell, runs the intent and waits for it.
// Unlike the widget, it tells what went wrong: one line on stderr per failure, and exit status 1
// when the press was not recorded.

#include <iostream>
#include <memory>
#include <string>

#include "host/cli/commands.h"
#include "host/cli/common_options.h"
#include "host/cli/help_text.h"
#include "intents/toggle_pin_performer.h"
#include "platform/foundation/command_line_parse.h"

namespace brellan::host {

void addPinCommand(CLI::App& app) {
  auto options = std::make_shared<CommonOptions>();
  auto sessionID = std::make_shared<std::string>();
  CLI::App* command =
      app.add_subcommand("pin", "Press the pin button of session ID: flip its pin and record the press");
  addCommonOptions(*command, *options);
  command->add_option("ID", *sessionID, "The session's id, exactly as in the snapshot (use -- before an id starting with -)")
      ->required();
  describeCommand(*command, "brellan-widget pin -- -session-starting-with-a-dash");
  foundation::runsReturningExitCode(*command, [options, sessionID] {
    bool dropped = false;
    // The notes come from the intent's worker thread, and all of them before its result.
    widgetkit::IntentRunContext context{makeContainer(*options), [&dropped](const widgetkit::IntentNote& note) {
                                          std::cerr << "brellan-widget: pin: " << note.line << '\n';
                                          dropped = dropped || note.dropped;
                                        }};
    const TogglePinIntent intent(*sessionID);
    performTogglePin(intent, context).get();
    return dropped ? 1 : 0;
  });
}

}  // namespace brellan::host
