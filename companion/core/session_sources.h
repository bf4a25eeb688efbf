#pragma once
// The agents followed, as one set of sources: their rows together, their pins' keys, and the
// one-line notice of a folder that cannot be read.

#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "companion/core/session_source.h"
#include "companion/core/snapshot_assembly.h"

namespace brellan::companion {

class AgentSources {
 public:
  void add(std::unique_ptr<SessionSource> source) { sources_.push_back(std::move(source)); }
  const std::vector<std::unique_ptr<SessionSource>>& all() const { return sources_; }
  bool empty() const { return sources_.empty(); }

  // Reads what changed in every source; a folder that became unreadable is said once on `log`.
  // True when a source read or was told something that can change a row.
  bool update(bool everything, std::ostream& log);
  // A process a row depends on ended: every source's rows are made again.
  void processEnded();
  // A process that only the source at that index named ended: its rows are made again.
  void processEnded(std::size_t source);
  // Every source's rows that the pins and the rules can list. A source that lists its own rows makes
  // them each time; another's are made again only when it read something, a process ended, or the
  // time of a change it announced (changesAt) has come.
  std::vector<WidgetSnapshot::Session> rows(const std::set<std::string>& pinned, const ListingRules& rules);
  std::vector<WidgetSnapshot::Session> rows(foundation::Date now) { return rows({}, ListingRules{now}); }
  // Whether the folder the widget's notice is about cannot be read.
  bool needsAccess() const;

  // The pin key of the session a press names: a followed agent's session by its agent and id, any
  // other id as it is (a remote's).
  std::string pinKeyOfPress(const std::string& id) const;
  // Whether the pin key is a session of one of these sources that is still there.
  bool isSession(const std::string& key) const;

 private:
  struct Made {
    bool stale = true;
    std::vector<WidgetSnapshot::Session> rows;
    std::optional<foundation::Date> changesAt;
  };
  // The source whose sessions' pin keys look like `key`, and the id in it.
  const SessionSource* ownerOfKey(const std::string& key, std::string& id) const;

  std::vector<std::unique_ptr<SessionSource>> sources_;
  std::vector<std::string> saidProblems_;
  std::vector<Made> made_;
};

// The snapshot of every source's sessions: the listing order and the limit apply across all agents,
// each row's pin follows its (agent, id), and "needsAccess" tells of the folder the notice is about.
WidgetSnapshot snapshotOfSources(AgentSources& sources, const std::set<std::string>& pinned, const ListingRules& rules);

}  // namespace brellan::companion
