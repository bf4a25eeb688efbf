/*
 * Makes a session's row from gathered facts: the first title and activity with text left after
 * cleaning win, and fixed words stand in when none has. The repository comes from the session's
 * own URL, or else through RepositoryCache, which spares the disk for folders it has already
 * looked up.
 */
#include "companion/core/agent_row.h"

#include "companion/core/agent_names.h"
#include "companion/core/git_origin.h"
#include "model/session_status.h"
#include "companion/core/untrusted_text.h"

namespace brellan::companion {
namespace {

constexpr std::size_t maxRepoLength = 100;
constexpr std::size_t maxCachedFolders = 4096;

std::string repositoryName(std::string_view url) {
  const std::string ownerAndName = ownerAndNameOf(url);
  return ownerAndName.empty() ? std::string() : lastPartOf(ownerAndName);
}

}  // namespace

std::string RepositoryCache::repositoryOf(const std::filesystem::path& cwd) {
  if (cwd.empty()) return {};
  if (const auto found = known_.find(cwd); found != known_.end()) return found->second;
  std::string name;
  if (const auto url = originURLOf(cwd)) name = repositoryName(*url);
  if (name.empty()) name = lastPartOf(cwd.native());
  // Keeps the map bounded: at 4096 folders it is emptied whole, before the new name goes in, and
  // later calls fill it again.
  if (known_.size() >= maxCachedFolders) known_.clear();
  // The folder's own name is remembered too, so a folder without an origin is not searched again
  // until forget() or a full map.
  known_.emplace(cwd, name);
  return name;
}

WidgetSnapshot::Session agentRow(const AgentRowFacts& facts, std::string_view agent, RepositoryCache& repositories) {
  WidgetSnapshot::Session session;
  session.id = facts.id;
  for (const std::string& candidate : facts.titles) {
    session.title = cleanText(candidate, maxTitleCharacters);
    if (!session.title.empty()) break;
  }
  if (session.title.empty()) session.title = "Session " + cleanText(std::string_view(facts.id).substr(0, 8), 8);
  std::string repo = repositoryName(facts.repositoryURL);
  if (repo.empty()) repo = repositories.repositoryOf(facts.cwd);
  session.repo = cleanText(repo, maxRepoLength);
  session.status = facts.status;
  for (const std::string& candidate : facts.activities) {
    session.activity = cleanText(candidate, maxActivityCharacters);
    if (!session.activity.empty()) break;
  }
  if (session.activity.empty()) session.activity = "Working";
  if (facts.question) {
    // A question with nothing left after cleaning leaves the row without one, not with an empty
    // one.
    std::string question = cleanText(*facts.question, maxQuestionCharacters);
    if (!question.empty()) session.question = std::move(question);
  }
  // Done never exceeds the total: 7 of 5 becomes 5 of 5, and a negative total gives 0 of 0.
  session.done = facts.total > 0 ? std::min(facts.done, facts.total) : 0;
  session.total = std::max<std::int64_t>(0, facts.total);
  session.updatedAt = facts.updatedAt;
  return withAgent(std::move(session), agent);
}

std::string permissionQuestion(std::string_view what) {
  constexpr std::string_view before = "Allow ", after = "?";
  // The 7 characters of "Allow " and "?" come off the limit first, so that a long text is cut
  // before the question mark is added.
  const std::string text = cleanText(what, maxQuestionCharacters - before.size() - after.size());
  return std::string(before) + (text.empty() ? "a tool" : text) + std::string(after);
}

}  // namespace brellan::companion
