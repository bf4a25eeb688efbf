/*
 * Combines the followed sources into one list of rows and keeps the rows of each source between
 * snapshots. update() and processEnded() only mark kept rows stale; rows() makes them again when a
 * snapshot next asks for them. saidProblems_ and made_ run parallel to sources_ by index, so they
 * are resized before being indexed.
 */
#include "companion/core/session_sources.h"

#include <ostream>

#include "companion/core/agent_names.h"

namespace brellan::companion {

bool AgentSources::update(bool everything, std::ostream& log) {
  saidProblems_.resize(sources_.size());
  made_.resize(sources_.size());
  bool changed = false;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (sources_[i]->update(everything)) {
      made_[i].stale = true;
      changed = true;
    }
    const std::string problem = sources_[i]->problem();
    // Logged only when the text differs from the last one. An empty problem is stored too, so a
    // folder that recovers and fails again is reported again.
    if (problem != saidProblems_[i] && !problem.empty()) log << problem << '\n';
    saidProblems_[i] = problem;
  }
  return changed;
}

void AgentSources::processEnded() {
  for (const auto& source : sources_) source->processEnded();
  for (Made& made : made_) made.stale = true;
}

void AgentSources::processEnded(std::size_t source) {
  // This may run before any update(); new entries start out stale.
  made_.resize(sources_.size());
  sources_.at(source)->processEnded();
  made_[source].stale = true;
}

std::vector<WidgetSnapshot::Session> AgentSources::rows(const std::set<std::string>& pinned, const ListingRules& rules) {
  std::vector<WidgetSnapshot::Session> rows;
  // Shared by all sources in this call, so a pid gets the same verdict in each row.
  ProcessLiveness processes;
  made_.resize(sources_.size());
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    SessionSource& source = *sources_[i];
    if (source.listsItsOwnRows()) {
      auto listed = source.listedRows(processes, pinned, rules);
      rows.insert(rows.end(), std::make_move_iterator(listed.begin()), std::make_move_iterator(listed.end()));
      continue;
    }
    Made& made = made_[i];
    // With changesAt at 100, rows kept at 90 are reused at 99 and made again at 100.
    if (made.stale || (made.changesAt && rules.now >= *made.changesAt)) {
      made.rows = source.rows(processes, rules.now);
      made.changesAt = source.changesAt(rules.now);
      made.stale = false;
    }
    // Copied, not moved, because the kept rows serve later snapshots.
    rows.insert(rows.end(), made.rows.begin(), made.rows.end());
  }
  return rows;
}

bool AgentSources::needsAccess() const {
  for (const auto& source : sources_) {
    if (source->needsAccess()) return true;
  }
  return false;
}

std::string AgentSources::pinKeyOfPress(const std::string& id) const {
  for (const auto& source : sources_) {
    if (source->hasSession(id)) return pinKey(source->agent(), id);
  }
  return id;
}

const SessionSource* AgentSources::ownerOfKey(const std::string& key, std::string& id) const {
  // An agent whose keys have a prefix owns the keys with it; the one whose keys are bare ids, the rest.
  const SessionSource* bare = nullptr;
  for (const auto& source : sources_) {
    // An empty id leaves just the prefix of the agent's keys.
    const std::string prefix = pinKey(source->agent(), {});
    if (prefix.empty()) {
      bare = source.get();
    } else if (key.starts_with(prefix)) {
      id = key.substr(prefix.size());
      return source.get();
    }
  }
  id = key;
  // Null when no source uses bare ids, which isSession() takes as not a session.
  return bare;
}

bool AgentSources::isSession(const std::string& key) const {
  std::string id;
  const SessionSource* owner = ownerOfKey(key, id);
  return owner != nullptr && owner->hasSession(id);
}

WidgetSnapshot snapshotOfSources(AgentSources& sources, const std::set<std::string>& pinned, const ListingRules& rules) {
  return assembleSnapshot(sources.rows(pinned, rules), pinned, rules, sources.needsAccess());
}

}  // namespace brellan::companion
