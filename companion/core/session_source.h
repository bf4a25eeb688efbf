#pragma once
// What the companion's core asks of each agent whose sessions it follows. The core (following,
// listing, the snapshot and the pins) knows no agent: a source knows where its agent writes, how to
// read it a little at a time, whether a session's process still runs, and how a session becomes a
// row. A source never writes, creates, locks or renames anything in its agent's folder.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "companion/core/process_liveness.h"
#include "companion/core/snapshot_assembly.h"
#include "model/widget_snapshot.h"

namespace brellan::companion {

// Whether a session's process runs, as far as the agent's files and the processes tell.
enum class Liveness { alive, dead, unknown };

// What an agent's files can tell at all, so that a row never claims what nothing said.
struct SourceCapabilities {
  bool permissionPrompts = false;  // an open permission prompt shows as "needsInput"
  bool questions = false;          // a question to the user shows as "needsInput" with its text
  bool todos = false;              // done/total come from the agent's to-do list
  bool liveness = false;           // a session's process can be told alive or dead
};

class SessionSource {
 public:
  virtual ~SessionSource() = default;

  // The agent's name in the snapshot's "agent" member.
  virtual std::string_view agent() const = 0;
  // The agent's folder; while it does not exist the source has no sessions.
  virtual const std::filesystem::path& root() const = 0;
  virtual SourceCapabilities capabilities() const = 0;

  // The folders whose entries, added, removed or written, can change a row (the root among them).
  // Asked again after every update: new folders (a new day, a new project) are watched from then on.
  virtual std::vector<std::filesystem::path> watchedFolders() const = 0;
  // A number that changes whenever watchedFolders() may give other folders (the source listed its
  // folders again), so that a source with many folders is not asked after every appended line;
  // absent: asked after every update.
  virtual std::optional<std::uint64_t> foldersVersion() const { return std::nullopt; }
  // The follower's way to watch a folder at once. A source that finds a new folder while it reads
  // may watch it before reading it, so that nothing written there during the read goes unnoticed
  // (folders it does not watch so are watched after the update, from watchedFolders).
  using WatchNow = std::function<void(const std::filesystem::path&)>;
  virtual void watchBeforeReading(WatchNow) {}
  // A file named `name` in the watched `folder` changed; empty `name`: the folder itself (its
  // permissions, or it went away), or any of its files when it cannot be watched and is looked at.
  virtual void noteChange(const std::filesystem::path& folder, std::string_view name) = 0;
  // Reads what was noted since the last update, each file from where its last read stopped, keeping
  // the source's own folded state; the first update reads everything. `everything`: events may have
  // been missed, so every folder is listed and every file looked at again (appended bytes only).
  // True when anything was read or noted that can change a row.
  virtual bool update(bool everything) = 0;

  virtual bool hasSession(const std::string& id) const = 0;
  virtual Liveness liveness(const std::string& id, ProcessLiveness& processes) const = 0;
  // One row per session, each with its "agent" member; pins left absent.
  virtual std::vector<WidgetSnapshot::Session> rows(ProcessLiveness& processes, foundation::Date now) const = 0;

  // A source whose rows cost more than its listing makes them here, each time a snapshot is made,
  // for the sessions that the pins (by pin key) and the listing rules can list; the others' rows()
  // are kept until an update, an ended process or changesAt says they changed.
  virtual bool listsItsOwnRows() const { return false; }
  virtual std::vector<WidgetSnapshot::Session> listedRows(ProcessLiveness& processes, const std::set<std::string>&,
                                                          const ListingRules& rules) {
    return rows(processes, rules.now);
  }
  // The folder that the widget's notice about a folder it cannot read is about cannot be read.
  virtual bool needsAccess() const { return false; }

  // Processes whose end changes a row (followed with pidfds).
  virtual std::vector<pid_t> processes() const { return {}; }
  // One of the processes ended: what the source knows of processes is to be read again.
  virtual void processEnded() {}
  // When the rows change with time alone (a liveness window that closes), the earliest such moment.
  virtual std::optional<foundation::Date> changesAt(foundation::Date) const { return std::nullopt; }
  // A folder of the agent that exists but cannot be read, as one line; empty when none.
  virtual std::string problem() const { return {}; }
  // Bytes read from the agent's files so far.
  virtual std::uint64_t bytesRead() const { return 0; }
};

}  // namespace brellan::companion
