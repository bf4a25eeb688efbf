// The pin subcommand: presses a session's pin button from a shell, runs the intent and waits for it.

#include <memory>
#include <string>

#include "host/cli/commands.h"
#include "host/cli/common_options.h"
#include "host/cli/help_text.h"
#include "intents/toggle_pin_intent.h"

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
  command->callback([options, sessionID] {
    const TogglePinIntent intent(*sessionID);
    intent.perform(widgetkit::IntentRunContext{makeContainer(*options)}).get();
  });
}

}  // namespace brellan::host
