#include "companion/core/session_sources.h"

#include <ostream>

#include "companion/core/agent_names.h"

namespace brellan::companion {

void AgentSources::update(bool everything, std::ostream& log) {
  saidProblems_.resize(sources_.size());
  made_.resize(sources_.size());
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (sources_[i]->update(everything)) made_[i].stale = true;
    const std::string problem = sources_[i]->problem();
    if (problem != saidProblems_[i] && !problem.empty()) log << problem << '\n';
    saidProblems_[i] = problem;
  }
}

void AgentSources::processEnded() {
  for (const auto& source : sources_) source->processEnded();
  for (Made& made : made_) made.stale = true;
}

std::vector<WidgetSnapshot::Session> AgentSources::rows(foundation::Date now) const {
  std::vector<WidgetSnapshot::Session> rows;
  ProcessLiveness processes;
  made_.resize(sources_.size());
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    Made& made = made_[i];
    if (made.stale || (made.changesAt && now >= *made.changesAt)) {
      made.rows = sources_[i]->rows(processes, now);
      made.changesAt = sources_[i]->changesAt(now);
      made.stale = false;
    }
    rows.insert(rows.end(), made.rows.begin(), made.rows.end());
  }
  return rows;
}

std::string AgentSources::pinKeyOfPress(const std::string& id) const {
  for (const auto& source : sources_) {
    if (source->hasSession(id)) return pinKey(source->agent(), id);
  }
  return id;
}

bool AgentSources::ownsKey(const std::string& key) const {
  for (const auto& source : sources_) {
    const std::string prefix = std::string(source->agent()) + ":";
    if (key.starts_with(prefix)) return true;
  }
  return false;
}

bool AgentSources::isSession(const std::string& key) const {
  for (const auto& source : sources_) {
    const std::string prefix = std::string(source->agent()) + ":";
    if (key.starts_with(prefix)) return source->hasSession(key.substr(prefix.size()));
  }
  return false;
}

void mergeSourceRows(WidgetSnapshot& snapshot, const AgentSources& sources, const std::set<std::string>& pinned,
                     const ListingRules& rules) {
  if (sources.empty()) return;
  std::vector<WidgetSnapshot::Session> all = std::move(snapshot.sessions);
  auto more = sources.rows(rules.now);
  all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  snapshot.sessions = listSessions(std::move(all), pinned, rules);
}

}  // namespace brellan::companion
