/*
 * Parses the argument line and runs the one subcommand it names, each with an Options of its own
 * filled in by the parser. run, once and list turn their Options into a Setup, which holds the
 * agents' sources, the clock and the publisher; a scan reads the folders, then the maker turns
 * what was read into a snapshot to publish or print. open and serve take only the pieces they
 * need, since open starts or finds another process and serve has no container. The work happens in
 * callbacks called while the line is parsed, so whatever they refer to is declared in
 * runCommandLine before the parsing.
 */
#include "companion/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "companion/agent_options.h"
#include "companion/copilot/copilot_source.h"
#include "companion/core/agent_names.h"
#include "companion/core/source_follower.h"
#include "companion/copilot/format_drift.h"
#include "companion/copilot/row_explanation.h"
#include "companion/notify_on_wait.h"
#include "companion/open_command.h"
#include "companion/core/run_lock.h"
#include "companion/core/pin_state.h"
#include "companion/remote/remote_machines.h"
#include "companion/remote/remote_status.h"
#include "companion/remote/remote_stream.h"
#include "companion/remote/remote_commands.h"
#include "companion/remote/serve_stdio.h"
#include "companion/wait_notifier.h"
#include "companion/core/session_follower.h"
#include "companion/core/snapshot_assembly.h"
#include "companion/core/snapshot_publisher.h"
#include "model/snapshot_json.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/command_line_parse.h"
#include "companion/core/agent_folder.h"
#include "platform/foundation/shared_container.h"

#ifndef BRELLAN_COMPANION_VERSION
#error "BRELLAN_COMPANION_VERSION must be defined by the build"
#endif

namespace brellan::companion {
namespace {

// The values of one subcommand's line. The CLI::Option pointers tell a value that was given from a
// default, through count(), and stay null until the add functions have registered them. The
// functions below dereference them unchecked: containerOf needs containerOption, which serve never
// registers, so it must not be called with serve's options.
struct Options {
  std::string copilotHome;
  std::string container;
  double now = 0;
  double recentHours = 24;
  bool noNotify = false;
  bool noUnit = false;
  bool explain = false;
  CLI::Option* copilotHomeOption = nullptr;
  CLI::Option* containerOption = nullptr;
  CLI::Option* nowOption = nullptr;
  CLI::Option* recentOption = nullptr;
  AgentOptions agents;
};

// Returns an empty string for a good number, else the message to show, as a CLI11 validator does.
// The whole text must be used up: "12h" stops at the h and is refused, as is "+5", because
// from_chars takes no plus sign.
std::string checkNumber(const std::string& text, bool nonNegative) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // from_chars reads "inf" and "nan" as numbers without an error, so isfinite is what keeps them
  // out. Without it a NaN would pass the sign test too, as NaN < 0 is false.
  if (error != std::errc() || stop != end || !std::isfinite(value) || (nonNegative && value < 0)) {
    return std::string("expects a finite ") + (nonNegative ? "non-negative " : "") + "number, got '" + text + "'";
  }
  return {};
}

// A date argument in the form the option holds, seconds since 2001-01-01 UTC: "SECONDS" stays,
// "@UNIX_SECONDS" is moved to that reference date, as the widget's own --now does.
std::string normaliseDate(std::string& text) {
  // Worked through: "@1700000000" loses its @, reads as 1700000000, and less the 978307200 seconds
  // between 1970 and 2001 becomes "721692800". "721692800" given without the @ comes out the same.
  const bool unix = !text.empty() && text.front() == '@';
  const std::string digits = unix ? text.substr(1) : text;
  double seconds = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, seconds);
  if (digits.empty() || error != std::errc() || stop != end || !std::isfinite(seconds)) {
    return "expects seconds since 2001-01-01 UTC or @UNIX_SECONDS, got '" + text + "'";
  }
  if (unix) seconds -= foundation::unixEpochToReferenceDate;
  // Tested after the shift, so the limit holds for the value that is kept and not for the Unix
  // time typed.
  if (std::fabs(seconds) > foundation::largestExactDateSeconds) {
    return "expects a date within 1e15 seconds of 2001-01-01 UTC, got '" + text + "'";
  }
  // to_chars writes the shortest text that reads back as the very same double, so nothing is lost
  // when CLI11 converts it again for options.now. That form takes far fewer than 64 bytes, so the
  // result needs no error check.
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  text.assign(buffer, written.ptr);
  return {};
}

void addCopilotHomeOption(CLI::App& command, Options& options) {
  options.copilotHomeOption = addFolderOption(command, "--copilot-home", options.copilotHome,
                                              "Copilot's folder (default: $COPILOT_HOME, else ~/.copilot)");
}

// The clock and the window of closed sessions listed: --now and --recent.
void addClockOptions(CLI::App& command, Options& options) {
  // transform and not check: CLI11 keeps a validator's rewriting of the text only for a transform,
  // and normaliseDate has to replace "@UNIX_SECONDS" before the conversion to a double.
  options.nowOption =
      command.add_option("--now", options.now, "Fix the clock: seconds since 2001-01-01 UTC, or @UNIX_SECONDS")
          ->type_name("SECONDS")
          ->transform(CLI::Validator(normaliseDate, ""));
  options.recentOption =
      command.add_option("--recent", options.recentHours, "List closed sessions updated within HOURS (default 24)")
          ->type_name("HOURS")
          ->check(CLI::Validator([](const std::string& text) { return checkNumber(text, true); }, ""));
}

// Registers what run, once, list and open have in common. CLI11 keeps references to the fields of
// options, so that object must stay in place for as long as the command is used.
void addOptions(CLI::App& command, Options& options) {
  addCopilotHomeOption(command, options);
  options.containerOption = addFolderOption(command, "--container", options.container,
                                            "Use DIR as the shared container (nothing is resolved)");
  addClockOptions(command, options);
  addAgentOptions(command, options.agents);
}

// The first that applies wins: Copilot left out by the agents option gives an empty path, then
// --copilot-home, then $COPILOT_HOME, then .copilot in the home folder. Call it only on options
// that addCopilotHomeOption has seen. An empty result has to be expected by the caller, as
// copilotFolderNote does.
std::filesystem::path copilotHomeOf(const Options& options) {
  // Not followed: a folder that is never there.
  if (options.agents.agentsOption != nullptr && !followsCopilot(options.agents)) return {};
  if (options.copilotHomeOption->count() > 0) return options.copilotHome;
  if (auto configured = folderFromEnvironment("COPILOT_HOME")) return *configured;
  return inHomeFolder(".copilot");
}

// A folder given by --container is used as it stands; otherwise the app group's container is
// looked up. The option must have been registered, which is why the callers are limited to
// subcommands set up by addOptions.
std::shared_ptr<const foundation::SharedContainer> containerOf(const Options& options) {
  if (options.containerOption->count() > 0) return std::make_shared<foundation::FixedContainer>(options.container);
  return std::make_shared<foundation::AppGroupContainer>();
}

// Asks whether --now was given and not whether it is zero: "--now 0" is a proper date, the start
// of 2001, and must fix the clock there.
std::shared_ptr<const foundation::Clock> clockOf(const Options& options) {
  if (options.nowOption->count() > 0) return std::make_shared<foundation::FixedClock>(foundation::Date{options.now});
  return std::make_shared<foundation::SystemClock>();
}

// What each command needs, made from the options once the whole line has parsed.
struct Setup {
  // The members are initialised in the order they are declared, whatever the constructor's list
  // says. copilot points into agents, so agents has to come first.
  AgentSources agents;
  CopilotSource* copilot;  // among the agents, when Copilot is followed
  SnapshotPublisher publisher;
  std::shared_ptr<const foundation::Clock> clock;
  double recentSeconds;

  explicit Setup(const Options& options)
      : agents(agentSourcesOf(options.agents, copilotHomeOf(options))),
        copilot(copilotSourceIn(agents)),
        publisher(containerOf(options), defaultPinStateFile().value_or(std::filesystem::path())),
        clock(clockOf(options)),
        recentSeconds(options.recentHours * 3600) {
    // The publisher keeps callbacks that hold this Setup's address, so a Setup must not be copied
    // or moved once made. The clock is asked at each call, which keeps the retention time current
    // in a companion that runs for days.
    publisher.retainPinsBy([this] {
      return PinRetention{[this](const std::string& key) { return agents.isSession(key); },
                          clock->now().secondsSinceReferenceDate};
    });
    // Pin presses carry an id, which the agents turn into the key a pin is kept under; the same
    // agents then judge that key in the retention callback above.
    publisher.keyPressesBy([this](const std::string& id) { return agents.pinKeyOfPress(id); });
  }

  // Reads every agent's folder once.
  void scan() { agents.update(false, std::cerr); }

  // The maker also holds this Setup's address and must not outlive it. It reads no folder itself:
  // it shows what the last scan or update found. The clock is read per call, so the window of
  // closed sessions moves on between snapshots unless --now fixes it.
  SnapshotMaker maker() {
    return [this](const std::set<std::string>& pinned) {
      return snapshotOfSources(agents, pinned, ListingRules{clock->now(), recentSeconds});
    };
  }
};

// Said once in a process's life: which rows may miss what a newer CLI writes.
void warnOfFormatDrift(const CopilotSource* copilot) {
  // Set only once a warning has really been printed. Until then each call looks again, so a
  // running companion still warns when a newer CLI writes its first session hours after the start.
  static bool said = false;
  if (said || copilot == nullptr) return;
  if (const auto warning = formatDriftWarning(copilot->newestCopilotVersion())) {
    std::cerr << *warning << '\n';
    said = true;
  }
}

// The scan comes before the publishing because the maker and the pin callbacks answer from the
// sources as read; unread sources would give an empty list and know no session for a pin.
int runOnce(const Options& options) {
  Setup setup(options);
  setup.scan();
  warnOfFormatDrift(setup.copilot);
  const FileChange written = setup.publisher.publish(setup.maker());
  // A notice is only told and leaves the exit code alone, unlike the trouble below it.
  if (const auto& moved = setup.publisher.pinNotice()) std::cerr << describe(*moved) << '\n';
  if (setup.publisher.pinTrouble()) std::cerr << describe(setup.publisher.pinTrouble()) << '\n';
  if (!written) std::cerr << describeUnwrittenSnapshot(written) << '\n';
  // Trouble with the pins gives 1 even when the snapshot was written, so a script sees either
  // failure. The || binds tighter than the ?:, so both conditions choose the code.
  return !written || setup.publisher.pinTrouble() ? 1 : 0;
}

// Follows the same path as runOnce up to the snapshot, but takes the pending pins through
// pendingPins and never calls publish. With --explain the rows are printed as text and the JSON is
// left out.
int runList(const Options& options) {
  Setup setup(options);
  setup.scan();
  warnOfFormatDrift(setup.copilot);
  const WidgetSnapshot snapshot = setup.maker()(setup.publisher.pendingPins());
  if (options.explain) {
    if (snapshot.sessions.empty()) {
      // Said, rather than nothing printed, to someone asking why their session is missing.
      std::ostringstream hours;
      // A stream prints 24 as "24" and 0.5 as "0.5", where std::to_string would give "24.000000".
      hours << options.recentHours;
      std::cout << "No session is listed: no agent's folder holds a live session, or a closed one updated within "
                << hours.str() << " hours (--recent)\n";
      return 0;
    }
    // One object serves all the rows, so the loop shares whatever it learns about processes.
    ProcessLiveness liveness;
    for (const auto& listed : snapshot.sessions) {
      // Every listed row is shown: a Copilot row with where each field came from, another agent's
      // (or a Copilot row whose folder went away since the scan) with its fields alone.
      const std::string agent = agentOf(listed);
      // explain gives nothing when the session is no longer tracked or no longer makes a row; that
      // case and other agents' rows both end in explainUntracedRow below. The test of
      // setup.copilot matters because it is null when Copilot is not followed.
      const auto row = agent == copilotAgent && setup.copilot ? setup.copilot->folder().explain(listed.id, liveness)
                                                              : std::nullopt;
      std::cout << (row ? explainRow(row->first, row->second, setup.copilot->folder().sessionState() / listed.id)
                        : explainUntracedRow(listed, agentDisplayName(agent.empty() ? copilotAgent : agent)))
                << '\n';
    }
    return 0;
  }
  const auto text = encodeSnapshot(snapshot);
  if (!text) {
    std::cerr << "brellan-companion: the snapshot cannot be written as JSON\n";
    return 1;
  }
  std::cout << *text << '\n';
  return 0;
}

// The lock is taken before anything is followed or published, and held is a local that lives to
// the end of the function, so it covers the whole run. Locals are destroyed in reverse: the
// follower and the remotes go before the Setup whose publisher they were given.
int runFollow(const Options& options) {
  Setup setup(options);
  const auto container = setup.publisher.containerFolder();
  const auto stateFile = defaultPinStateFile();
  // The lock is asked for with both the pin state's folder and the container. Either may be
  // missing, and an empty path then stands for it.
  const auto held = RunLock::take(stateFile ? stateFile->parent_path() : std::filesystem::path(),
                                  container.value_or(std::filesystem::path()));
  if (!held) {
    std::cerr << "brellan-companion: already running for this shared folder"
              << (container ? " (" + container->string() + ")" : std::string()) << "; this one ends\n";
    // Another companion already doing the work counts as success, so starting a second one does
    // not look like a failure to whatever started it.
    return 0;
  }
  FollowSettings settings;
  settings.clock = setup.clock;
  settings.recentSeconds = setup.recentSeconds;
  // The callback owns its notifier but only refers to setup, which is declared earlier and
  // outlives settings. The notifier can be empty, as with --no-notify, hence the test before the
  // call. The drift warning is tried here because this is where newly read sessions first show.
  settings.written = [notify = notifyOnWait(options.noNotify), &setup](const std::vector<WidgetSnapshot::Session>& sessions) {
    if (notify) notify(sessions);
    warnOfFormatDrift(setup.copilot);
  };
  const auto remotes = followRemotes(defaultCompanionSettingsFile(), settings, setup.publisher, std::cerr);
  SessionFollower follower(setup.agents, setup.publisher, settings);
  const int code = follower.run();
  if (code != 0) std::cerr << "brellan-companion: cannot follow the sessions (inotify, epoll or signals unavailable)\n";
  return code;
}


// Everything the serve subcommand writes into and its callback later reads. CLI11 and the
// callbacks hold references to the members, so the object must not move after addServeCommand.
struct ServeCommand {
  CLI::App* command = nullptr;
  Options options;
  ServeOptions settings;
  bool stdio = false;
};

// serve takes the options of the sessions it follows, none of the container's.
void addServeCommand(CLI::App& app, ServeCommand& serve) {
  serve.command = app.add_subcommand(
      "serve", "Follow this machine's sessions for a companion elsewhere: lines on stdout, pin presses on stdin");
  CLI::App& command = *serve.command;
  Options& options = serve.options;
  addCopilotHomeOption(command, options);
  addClockOptions(command, options);
  command.add_option("--heartbeat", serve.settings.heartbeatSeconds,
                     "Send the state at least every SECONDS, changed or not (default 240)")
      ->type_name("SECONDS")
      ->check(CLI::Validator(
          [](const std::string& text) {
            // checkNumber goes first so that std::stod is given only text that is a number from
            // end to end; alone it would accept "5x" as 5. Then the range is applied, both ends
            // included: 1 and 86400 pass, while 0.5 is a good number but is refused here.
            const std::string problem = checkNumber(text, true);
            if (!problem.empty()) return problem;
            const double seconds = std::stod(text);
            return seconds >= 1 && seconds <= 86400 ? std::string() : std::string("expects 1 to 86400 seconds");
          },
          ""));
  command.add_option("--machine", serve.settings.machine, "The name this machine gives itself (default: its host name)")
      ->type_name("NAME")
      ->check(CLI::Validator([](const std::string& text) { return isRemoteName(text) ? "" : "expects a plain name"; }, ""));
  // Being required, the flag makes a plain "serve" fail in the parser, so the callback never has
  // to look at stdio.
  command.add_flag("--stdio", serve.stdio, "Speak on stdin and stdout (the only way it serves)")->required();
  addAgentOptions(command, options.agents);
}

// Hands on only the options that were given on the line. That keeps runArguments empty for a plain
// "open", which is what decides below whether the user unit will do.
int runOpen(const Options& options) {
  OpenRequest request;
  std::error_code error;
  // The error code form does not throw: if the link cannot be read, program is an empty path.
  request.program = std::filesystem::read_symlink("/proc/self/exe", error);
  // A companion started here follows what this one was told to (the unit follows the defaults).
  if (options.copilotHomeOption->count() > 0) request.runArguments.insert(request.runArguments.end(), {"--copilot-home", options.copilotHome});
  if (options.containerOption->count() > 0) request.runArguments.insert(request.runArguments.end(), {"--container", options.container});
  // std::to_string writes six decimals, so 2 is passed as "2.000000", which checkNumber reads back
  // as 2.
  if (options.recentOption->count() > 0) request.runArguments.insert(request.runArguments.end(), {"--recent", std::to_string(options.recentHours)});
  for (const std::string& argument : agentArguments(options.agents)) request.runArguments.push_back(argument);
  // The unit can only follow the defaults, so one option given is enough to rule it out: "open
  // --recent 2" starts run directly, as --no-unit does.
  request.viaUnit = !options.noUnit && request.runArguments.empty();
  const auto stateFile = defaultPinStateFile();
  request.lockFolder = stateFile ? stateFile->parent_path() : std::filesystem::path();
  request.container = containerOf(options)->url().value_or(std::filesystem::path());
  request.copilotHome = copilotHomeOf(options);
  return openCompanion(request);
}

// The options are registered on an app that parses nothing, which gives copilotHomeOf valid option
// pointers with a count of 0. The note therefore names the default folder, even when the help is
// asked for with --copilot-home on the same line.
std::string copilotFolderNote() {
  Options defaults;
  CLI::App scratch;
  addOptions(scratch, defaults);
  const std::filesystem::path copilot = copilotHomeOf(defaults);
  return "Reads the Copilot folder: $COPILOT_HOME, else ~/.copilot (here: " +
         (copilot.empty() ? std::string("none, no home folder") : copilot.string()) + ")";
}

// Where the companion reads and writes, as this user's environment resolves them.
std::string folderNotes() {
  const auto container = foundation::AppGroupContainer().url();
  return copilotFolderNote() + "\nWrites the shared container: $XDG_DATA_HOME/" + foundation::defaultAppGroupIdentifier() +
         ", else ~/.local/share/" + foundation::defaultAppGroupIdentifier() + " (here: " +
         (container ? container->string() : std::string("none, no home folder")) + ")";
}

// Every help ends with the folders it uses and an example.
void describe(CLI::App& command, std::string example) {
  // Passed as a function so that the environment and the folders are looked up only when a help
  // text is printed, not at every start. The example is moved into the function because it is
  // needed after describe has returned.
  command.footer([example = std::move(example)] { return folderNotes() + "\n\nExample: " + example; });
}

}  // namespace

// The order matters: the options are declared, registered, tied to callbacks and only then parsed.
// The callbacks take the Options by reference, so they see the parsed values and not the defaults
// present when they were made.
int runCommandLine(int argc, char** argv) {
  CLI::App app{"brellan-companion: follows the sessions of Copilot CLI, Claude Code, Codex CLI and Gemini CLI, and keeps "
               "brellan-widget's snapshot current",
               "brellan-companion"};
  app.set_version_flag("--version", std::string("brellan-companion ") + BRELLAN_COMPANION_VERSION);
  // Zero subcommands are let through on purpose: that case gets its own one-line message and code
  // 2 after the parsing.
  app.require_subcommand(0, 1);
  // One Options per subcommand, as each registers the same option names; with a shared one, the
  // option pointers of the last registration would replace those of the earlier ones.
  Options runOptions, onceOptions, listOptions;
  CLI::App* run = app.add_subcommand("run", "Follow the sessions and keep the snapshot current until stopped");
  CLI::App* once = app.add_subcommand("once", "Consume the pin presses and write the snapshot once");
  CLI::App* list = app.add_subcommand("list", "Print the snapshot that would be written, and write nothing");
  Options openOptions;
  CLI::App* open = app.add_subcommand(
      "open", "Make sure a companion follows the sessions (the \"Brellan\" menu entry): its user unit, else `run`");
  addOptions(*run, runOptions);
  run->add_flag("--no-notify", runOptions.noNotify,
                "Send no desktop notification when a session starts waiting for you");
  addOptions(*once, onceOptions);
  addOptions(*list, listOptions);
  list->add_flag("--explain", listOptions.explain,
                 "Print each listed row with the file and line that gave each of its fields, instead of JSON");
  addOptions(*open, openOptions);
  open->add_flag("--no-unit", openOptions.noUnit, "Start `run` directly, never through the systemd user unit");
  describe(app, "brellan-companion list --now @$(date +%s)");
  describe(*run, "brellan-companion run --no-notify");
  describe(*once, "brellan-companion once --copilot-home ~/.copilot");
  describe(*list, "brellan-companion list --recent 2 --now @$(date +%s)");
  describe(*open, "brellan-companion open --no-unit");
  ServeCommand serve;
  addServeCommand(app, serve);
  CLI::App* remotes = app.add_subcommand("remotes", "List the remote machines run follows, with their state");
  // serve has a footer of its own because the one from describe speaks of a shared container,
  // which serve neither takes nor writes.
  serve.command->footer([] {
    return copilotFolderNote() +
           "\nWrites no snapshot: each change is one JSON line on stdout; a pin press read on stdin is saved in this "
           "machine's pin state\n\nExample: ssh -T build1 brellan-companion serve --stdio";
  });
  remotes->footer([] {
    const auto status = remoteStatusFile();
    return "Reads the [remote NAME] sections of " + defaultCompanionSettingsFile() + " and the states run wrote to " +
           (status ? status->string() : std::string("(no runtime or state folder)")) +
           "\n\nExample: brellan-companion remotes";
  });
  foundation::runsReturningExitCode(*run, [&] { return runFollow(runOptions); });
  foundation::runsReturningExitCode(*serve.command, [&] {
    // Filled in here and not at registration, since the clock, the window and the agents depend on
    // parsed values. The heartbeat and the machine name are already in settings, where the parser
    // put them. No Setup is made: it would call containerOf, and serve has no --container.
    Options& options = serve.options;
    serve.settings.clock = clockOf(options);
    serve.settings.recentSeconds = options.recentHours * 3600;
    serve.settings.pinStateFile = defaultPinStateFile();
    serve.settings.agents = agentSourcesOf(options.agents, copilotHomeOf(options));
    return serveStdio(serve.settings);
  });
  foundation::runsReturningExitCode(*remotes, [] { return listRemotes(defaultCompanionSettingsFile(), std::cout, std::cerr); });
  foundation::runsReturningExitCode(*once, [&] { return runOnce(onceOptions); });
  foundation::runsReturningExitCode(*list, [&] { return runList(listOptions); });
  foundation::runsReturningExitCode(*open, [&] { return runOpen(openOptions); });

  // A code that comes back ends the program at once, whether it stems from the help, a bad
  // argument or a subcommand's own run.
  if (auto exitCode = foundation::parseCommandLine(app, argc, argv, "brellan-companion")) return *exitCode;
  if (app.get_subcommands().empty()) {
    std::cerr << "brellan-companion: a subcommand is required: run, once, list, open, serve or remotes (see --help)\n";
    return 2;
  }
  return 0;
}

}  // namespace brellan::companion
