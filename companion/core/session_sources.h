#pragma once
// The agents followed besides Copilot, as one set of sources: their rows together, their pins'
// keys, and the one-line notice of a folder that cannot be read.

#include <iosfwd>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "companion/core/session_source.h"
#include "companion/snapshot_assembly.h"

namespace brellan::companion {

class AgentSources {
 public:
  void add(std::unique_ptr<SessionSource> source) { sources_.push_back(std::move(source)); }
  const std::vector<std::unique_ptr<SessionSource>>& all() const { return sources_; }
  bool empty() const { return sources_.empty(); }

  // Reads what changed in every source; a folder that became unreadable is said once on `log`.
  void update(bool everything, std::ostream& log);
  // A process a row depends on ended: every source's rows are made again.
  void processEnded();
  // Every source's rows; a source's are made again only when it read something, a process ended,
  // or the time of a change it announced (changesAt) has come.
  std::vector<WidgetSnapshot::Session> rows(foundation::Date now) const;

  // The pin key of the session a press names: a followed agent's session by its agent and id, any
  // other id as it is (a Copilot session's, a remote's).
  std::string pinKeyOfPress(const std::string& id) const;
  // Whether the pin key is a session of one of these sources that is still there.
  bool isSession(const std::string& key) const;
  // Whether the pin key is of one of these agents (so not Copilot's).
  bool ownsKey(const std::string& key) const;

 private:
  struct Made {
    bool stale = true;
    std::vector<WidgetSnapshot::Session> rows;
    std::optional<foundation::Date> changesAt;
  };
  std::vector<std::unique_ptr<SessionSource>> sources_;
  std::vector<std::string> saidProblems_;
  mutable std::vector<Made> made_;
};

// The snapshot's sessions with the other agents' rows merged in: the listing order and the limit
// apply across all agents, and each row's pin follows its (agent, id).
void mergeSourceRows(WidgetSnapshot& snapshot, const AgentSources& sources, const std::set<std::string>& pinned,
                     const ListingRules& rules);

}  // namespace brellan::companion
