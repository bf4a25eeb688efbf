#pragma once
// Fixture Copilot folders for the companion's tests, written in Copilot CLI's documented line
// format (docs/companion.md): session-state/<id>/ with events.jsonl, workspace.yaml, session.db
// and inuse.<pid>.lock files. No real user data.

#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace brellan::companion::fixture {

// One line of an event log, with its "\n".
std::string eventLine(const std::string& type, const nlohmann::json& data, const std::string& timestamp,
                      const std::string& agentID = "");

// The lines most tests need. Timestamps default to one fixed instant of 2026-06-24.
inline constexpr const char* defaultTimestamp = "2026-06-24T10:00:00.000Z";
std::string sessionStart(const std::string& repository = "octo/web-app", const std::string& gitRoot = "/src/web-app",
                         const std::string& cwd = "/src/web-app/ui", const std::string& timestamp = defaultTimestamp);
std::string userMessage(const std::string& content, const std::string& timestamp = defaultTimestamp);
std::string turnStart(const std::string& timestamp = defaultTimestamp);
std::string turnEnd(const std::string& timestamp = defaultTimestamp);
std::string toolStart(const std::string& callID, const std::string& toolName, const nlohmann::json& arguments,
                      const std::string& timestamp = defaultTimestamp);
std::string toolComplete(const std::string& callID, const std::string& timestamp = defaultTimestamp);
std::string permissionRequested(const std::string& requestID, const nlohmann::json& request, bool resolvedByHook = false,
                                const std::string& timestamp = defaultTimestamp);
std::string permissionCompleted(const std::string& requestID, const std::string& timestamp = defaultTimestamp);

// Seconds since 2001-01-01 UTC of defaultTimestamp.
inline constexpr double defaultInstant = 803988000.0;

class SessionFolder {
 public:
  explicit SessionFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  const std::filesystem::path& path() const { return folder_; }
  std::filesystem::path log() const { return folder_ / "events.jsonl"; }

  void writeLog(const std::vector<std::string>& lines) const;
  void appendLog(const std::vector<std::string>& lines) const;
  void writeWorkspace(const std::string& yaml) const;
  // A session.db whose todos table holds one row per status.
  void writeTodos(const std::vector<std::string>& statuses) const;
  void addLock(pid_t pid) const;
  void removeLock(pid_t pid) const;

 private:
  std::filesystem::path folder_;
};

class CopilotHome {
 public:
  CopilotHome();
  const std::filesystem::path& home() const { return home_; }
  std::filesystem::path sessionState() const { return home_ / "session-state"; }
  // Creates the session's folder; `live` adds a lock file of this test process.
  SessionFolder session(const std::string& id, bool live = true) const;

 private:
  testing::TempFolder temp_;
  std::filesystem::path home_;
};

// A session with a start, a prompt and a finished turn, live, named `id`.
SessionFolder idleSession(const CopilotHome& home, const std::string& id, const std::string& timestamp = defaultTimestamp);

}  // namespace brellan::companion::fixture
