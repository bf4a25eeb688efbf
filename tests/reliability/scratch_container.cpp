/*
 * Builds the snapshot and session ids the tests press on, and reads back what a run left on disk.
 * strayNames and fingerprint both list folders through folderNames, and fingerprint takes file
 * contents from readBytes, so two fingerprints of an unchanged path compare equal.
 */
#include "tests/reliability/scratch_container.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "store/shared_files.h"

namespace brellan::reliability {

std::optional<std::string> readBytes(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file inserts nothing and sets the stream's failbit, but str() still gives an empty
  // string, so empty stays distinct from absent.
  bytes << in.rdbuf();
  return bytes.str();
}

std::set<std::string> folderNames(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  // The error_code overloads keep a missing folder from throwing; an error partway ends the loop
  // with the names found so far.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.insert(it->path().filename().string());
  }
  return names;
}

std::set<std::string> strayNames(const std::filesystem::path& folder) {
  std::set<std::string> names = folderNames(folder);
  for (const char* known : {snapshotFileName, actionsFileName, lockFileName}) names.erase(known);
  return names;
}

std::string fingerprint(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a file replaced by a link to identical bytes still
  // counts as changed.
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::exists(status)) return "nothing";
  if (std::filesystem::is_symlink(status)) return "symlink to " + std::filesystem::read_symlink(path, error).string();
  if (std::filesystem::is_directory(status)) {
    std::string result = "folder {";
    // The set is sorted, so listing order cannot alter the result. A folder holding one file
    // "inside" with the bytes "kept" gives "folder {inside: file kept; }".
    for (const std::string& name : folderNames(path)) result += name + ": " + fingerprint(path / name) + "; ";
    return result + "}";
  }
  if (std::filesystem::is_regular_file(status)) return "file " + readBytes(path).value_or("(unreadable)");
  return "special file";
}

std::string sessionID(int index) {
  char id[32];
  // Two digits are a minimum: 7 gives session-07, 100 gives session-100.
  std::snprintf(id, sizeof id, "session-%02d", index);
  return id;
}

WidgetSnapshot pressSnapshot(int count) {
  WidgetSnapshot snapshot;
  snapshot.savedAt = foundation::Date{787000000.5};
  snapshot.extra = UnknownMembers::fromObject({{"appVersion", "1.4.2"}});
  for (int i = 0; i < count; ++i) {
    WidgetSnapshot::Session session;
    session.id = sessionID(i);
    session.title = "Task " + std::to_string(i) + " – ünïcode";
    session.repo = "repo-" + std::to_string(i % 3);
    // Statuses cycle by i % 3, and only needsInput sessions get a question: session 4 has 4 % 3 =
    // 1, so it asks.
    session.status = i % 3 == 0 ? SessionStatus::working : i % 3 == 1 ? SessionStatus::needsInput : SessionStatus::idle;
    session.activity = "Editing files";
    if (i % 3 == 1) session.question = "Continue?";
    session.done = i;
    session.total = 20;
    session.updatedAt = foundation::Date{786999000.25 + i};
    session.extra = UnknownMembers::fromObject({{"branch", "feature/" + std::to_string(i)}});
    snapshot.sessions.push_back(session);
  }
  return snapshot;
}

}  // namespace brellan::reliability
