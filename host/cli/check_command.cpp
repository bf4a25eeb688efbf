// `brellan-widget check [FILE]...`: whether the widget accepts a shared file, and if not, the first
// reason, with the JSON path and byte offset. The widget itself shows a refused snapshot as
// "Not running" and says nothing; this is where a companion app's developer finds out why.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/cli/commands.h"
#include "host/cli/common_options.h"
#include "host/cli/help_text.h"
#include "model/actions_json.h"
#include "model/json_limits.h"
#include "model/json_refusal.h"
#include "model/snapshot_json.h"
#include "platform/foundation/command_line_parse.h"
#include "platform/foundation/whole_file.h"
#include "store/actions_file.h"
#include "store/snapshot_store.h"

namespace brellan::host {
namespace {

// An actions file by its name (moved-aside copies included); every other file is read as a snapshot.
bool isActionsFile(const std::filesystem::path& file) {
  return file.filename().string().rfind(actionsFileName, 0) == 0;
}

// The line for one file; false when the widget refuses it.
bool check(const std::filesystem::path& file, bool missingIsFine, std::string& line) {
  const auto read = foundation::readWholeFileTellingMissing(file, maxJSONDocumentBytes);
  if (!read.bytes) {
    if (read.missing && missingIsFine) {
      line = "ok (no file yet: the first press creates it)";
      return true;
    }
    line = read.missing ? "no such file" : "cannot be read (not a regular file, unreadable, or longer than 16 MiB)";
    return false;
  }
  JSONRefusal refusal;
  const bool accepted = isActionsFile(file) ? decodeActions(*read.bytes, &refusal).has_value()
                                            : decodeSnapshot(*read.bytes, &refusal).has_value();
  line = accepted ? "ok" : describeRefusal(refusal);
  return accepted;
}

}  // namespace

void addCheckCommand(CLI::App& app) {
  auto options = std::make_shared<CommonOptions>();
  auto files = std::make_shared<std::vector<std::string>>();
  CLI::App* command = app.add_subcommand(
      "check", "Say whether the widget reads FILE (default: the container's snapshot and actions files), and if not why");
  addCommonOptions(*command, *options);
  command->add_option("FILE", *files,
                      "A snapshot file, or an actions file (a name starting with widget-actions.json)");
  describeCommand(*command, "brellan-widget check ~/.local/share/group.dev.brellan.Brellan/widget-snapshot.json");
  foundation::runsReturningExitCode(*command, [options, files] {
    std::vector<std::pair<std::filesystem::path, bool>> checked;  // the file, and whether it may be missing
    if (files->empty()) {
      const auto container = makeContainer(*options);
      const auto snapshot = snapshotFileURL(*container);
      if (!snapshot) {
        std::cerr << "brellan-widget: check: the shared container cannot be found\n";
        return 1;
      }
      checked = {{*snapshot, false}, {*actionsFileURL(*container), true}};
    } else {
      for (const std::string& file : *files) checked.emplace_back(file, false);
    }
    bool allAccepted = true;
    for (const auto& [file, missingIsFine] : checked) {
      std::string line;
      allAccepted = check(file, missingIsFine, line) && allAccepted;
      std::cout << (checked.size() > 1 ? file.string() + ": " : std::string()) << line << '\n';
    }
    std::cout << std::flush;
    return allAccepted ? 0 : 1;
  });
}

}  // namespace brellan::host
