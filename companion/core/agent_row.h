#pragma once
// A row of an agent other than Copilot, from the facts its source gathered, cleaned and bounded as
// Copilot's rows are.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/widget_snapshot.h"

namespace brellan::companion {

struct AgentRowFacts {
  std::string id;
  std::vector<std::string> titles;  // candidates, best first; the first one not empty once cleaned wins
  std::string repositoryURL;        // from the session's own data, when it names one
  std::filesystem::path cwd;        // its working folder, for .git/config, else its name
  SessionStatus status;
  std::vector<std::string> activities;  // candidates, best first; none: "Working"
  std::optional<std::string> question;
  std::int64_t done = 0;
  std::int64_t total = 0;
  foundation::Date updatedAt = foundation::distantPast;
};

// Remembers the repository of each working folder, read from its .git/config once.
class RepositoryCache {
 public:
  std::string repositoryOf(const std::filesystem::path& cwd);
  void forget() { known_.clear(); }

 private:
  std::map<std::filesystem::path, std::string> known_;
};

// The row: the repository's name from the URL, else from the folder's origin, else the folder's
// own name; "Session <first 8 of the id>" when no title tells.
WidgetSnapshot::Session agentRow(const AgentRowFacts& facts, std::string_view agent, RepositoryCache& repositories);

// "Allow <what>?" bounded as a question.
std::string permissionQuestion(std::string_view what);

}  // namespace brellan::companion
