/*
 * Builds the Copilot folders that the companion's tests read. The event functions all go through
 * eventLine and return text ending in a newline, which SessionFolder writes or appends to the log
 * as it is. CopilotHome owns the temporary folder and creates each session's folder, which must
 * exist before anything is written into it; a SessionFolder made straight from a path creates
 * nothing. idleSession joins these steps into the session most tests start from.
 */
#include "tests/companion/copilot_fixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace brellan::companion::fixture {

using json = nlohmann::json;

std::string eventLine(const std::string& type, const json& data, const std::string& timestamp, const std::string& agentID) {
  // Shared by all logs of the test process, so ids do not repeat. Equal arguments therefore give
  // different lines, and their lengths can differ, as with "e9" and "e10".
  static int counter = 0;
  json line{{"type", type}, {"data", data}, {"id", "e" + std::to_string(++counter)}, {"timestamp", timestamp},
            {"parentId", nullptr}};
  if (!agentID.empty()) line["agentId"] = agentID;
  // dump() without an indent escapes newlines inside strings, so one event stays on one line.
  return line.dump() + "\n";
}

std::string sessionStart(const std::string& repository, const std::string& gitRoot, const std::string& cwd,
                         const std::string& timestamp) {
  // cwd is written even when empty, while an empty gitRoot or repository leaves its key out.
  json context{{"cwd", cwd}};
  if (!gitRoot.empty()) context["gitRoot"] = gitRoot;
  if (!repository.empty()) context["repository"] = repository;
  return eventLine("session.start", {{"sessionId", "s"}, {"copilotVersion", "1.0"}, {"context", context}}, timestamp);
}

std::string userMessage(const std::string& content, const std::string& timestamp) {
  return eventLine("user.message", {{"content", content}}, timestamp);
}
std::string turnStart(const std::string& timestamp) { return eventLine("assistant.turn_start", {{"turnId", "t"}}, timestamp); }
std::string turnEnd(const std::string& timestamp) { return eventLine("assistant.turn_end", {{"turnId", "t"}}, timestamp); }

std::string toolStart(const std::string& callID, const std::string& toolName, const json& arguments,
                      const std::string& timestamp) {
  return eventLine("tool.execution_start", {{"toolCallId", callID}, {"toolName", toolName}, {"arguments", arguments}},
                   timestamp);
}
std::string toolComplete(const std::string& callID, const std::string& timestamp) {
  return eventLine("tool.execution_complete", {{"toolCallId", callID}, {"success", true}}, timestamp);
}
std::string permissionRequested(const std::string& requestID, const json& request, bool resolvedByHook,
                                const std::string& timestamp) {
  json data{{"requestId", requestID}, {"permissionRequest", request}};
  // The key is absent, not false, when no hook resolved the request.
  if (resolvedByHook) data["resolvedByHook"] = true;
  return eventLine("permission.requested", data, timestamp);
}
std::string permissionCompleted(const std::string& requestID, const std::string& timestamp) {
  return eventLine("permission.completed", {{"requestId", requestID}, {"result", {{"kind", "approved"}}}}, timestamp);
}

void SessionFolder::writeLog(const std::vector<std::string>& lines) const {
  std::string text;
  for (const auto& line : lines) text += line;
  testing::writeFile(log(), text);
}

void SessionFolder::appendLog(const std::vector<std::string>& lines) const {
  // Pieces are added without a newline of their own, so a test can cut a line in two and append
  // the halves separately. The check after the loop also catches a failed open.
  std::ofstream out(log(), std::ios::binary | std::ios::app);
  for (const auto& line : lines) out << line;
  if (!out) throw std::runtime_error("cannot append to " + log().string());
}

void SessionFolder::writeWorkspace(const std::string& yaml) const { testing::writeFile(folder_ / "workspace.yaml", yaml); }

void SessionFolder::writeTodos(const std::vector<std::string>& statuses) const {
  sqlite3* db = nullptr;
  if (sqlite3_open((folder_ / "session.db").c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite open");
  // Clearing the table first lets a second call replace the rows. {"done", "pending"} gives t0 as
  // done and t1 as pending.
  std::string sql =
      "CREATE TABLE IF NOT EXISTS todos(id TEXT PRIMARY KEY, title TEXT, description TEXT, status TEXT, created_at TEXT, "
      "updated_at TEXT); DELETE FROM todos;";
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    sql += "INSERT INTO todos(id, title, status) VALUES('t" + std::to_string(i) + "', 'x', '" + statuses[i] + "');";
  }
  const int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  // Closed before the result is checked, so a failed statement does not leave the database open.
  sqlite3_close(db);
  if (result != SQLITE_OK) throw std::runtime_error("sqlite exec");
}

// The file is empty; the pid is carried by its name alone, as in inuse.4711.lock.
void SessionFolder::addLock(pid_t pid) const { testing::writeFile(folder_ / ("inuse." + std::to_string(pid) + ".lock"), ""); }
void SessionFolder::removeLock(pid_t pid) const { std::filesystem::remove(folder_ / ("inuse." + std::to_string(pid) + ".lock")); }

CopilotHome::CopilotHome() : home_(temp_ / ".copilot") { std::filesystem::create_directories(sessionState()); }

SessionFolder CopilotHome::session(const std::string& id, bool live) const {
  SessionFolder folder(sessionState() / id);
  std::filesystem::create_directories(folder.path());
  // The test's own pid is certain to be alive for as long as the test runs.
  if (live) folder.addLock(::getpid());
  return folder;
}

SessionFolder idleSession(const CopilotHome& home, const std::string& id, const std::string& timestamp) {
  SessionFolder folder = home.session(id);
  // All four events share one timestamp, and the finished turn leaves nothing open, so with its
  // live lock the session shows as idle.
  folder.writeLog({sessionStart("octo/" + id, "", "", timestamp), userMessage("Work on " + id, timestamp),
                   turnStart(timestamp), turnEnd(timestamp)});
  return folder;
}

}  // namespace brellan::companion::fixture
