/*
 * Turns Claude Code's files into session rows. Transcripts under projects/ supply the
 * conversation, and the registry files under sessions/ tell which process runs a session and what
 * it is waiting for. Reported changes are only noted at first; the next update reads them or lists
 * the folders again, and rows are then built from memory. A registry entry whose process still
 * runs takes precedence over the transcript in deciding the status. Finished rows are kept with
 * their transcript and have to be forgotten whenever registry data that went into them may have
 * changed.
 */
#include "companion/claude_code/claude_code_source.h"

#include <algorithm>
#include <cstdlib>

#include "companion/core/agent_names.h"
#include "companion/core/process_facts.h"
#include "model/session_status.h"
#include "companion/core/agent_folder.h"

namespace brellan::companion {
namespace {

using claude_code::OpenToolCall;
using claude_code::RegistryEntry;
using claude_code::TranscriptFacts;

constexpr std::size_t maxRegistryBytes = 64 * 1024;
constexpr std::string_view transcriptSuffix = ".jsonl";
constexpr std::string_view registrySuffix = ".json";

// A session id as a file name gives it: a plain name the snapshot can carry.
bool isSessionName(std::string_view name) {
  if (name.empty() || name.size() > 200 || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
  });
}

// "ab-1.jsonl" gives "ab-1"; "a.b.jsonl" gives nothing, because a dot is not allowed in a session
// name.
std::optional<std::string> transcriptId(std::string_view fileName) {
  if (!fileName.ends_with(transcriptSuffix)) return std::nullopt;
  fileName.remove_suffix(transcriptSuffix.size());
  if (!isSessionName(fileName)) return std::nullopt;
  return std::string(fileName);
}

// Only digits before the suffix count: "4312.json" is accepted, ".json" and "4312.json.tmp" are
// not.
bool isRegistryName(std::string_view fileName) {
  if (!fileName.ends_with(registrySuffix)) return false;
  fileName.remove_suffix(registrySuffix.size());
  return !fileName.empty() && std::all_of(fileName.begin(), fileName.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The calls are stored by id, not by time, so the largest order is searched for. The result points
// into the facts and holds only until they change; it is null when no open call is wanted.
const OpenToolCall* latestOpen(const TranscriptFacts& facts, bool (*wanted)(const OpenToolCall&)) {
  const OpenToolCall* latest = nullptr;
  for (const auto& [id, call] : facts.openCalls) {
    if (wanted(call) && (latest == nullptr || call.order > latest->order)) latest = &call;
  }
  return latest;
}

bool asksUser(const OpenToolCall& call) { return call.name == "AskUserQuestion" || call.name == "ExitPlanMode"; }
bool anyCall(const OpenToolCall&) { return true; }

// The two tools that address the user have questions of their own, and AskUserQuestion without a
// text gives none. Any other call is taken as waiting for permission and named by its description,
// else its command, else the tool alone: a call "Bash" with only the command "ls" gives "Bash:
// ls".
std::optional<std::string> questionOfCall(const OpenToolCall& call) {
  if (call.name == "ExitPlanMode") return "Approve the plan?";
  if (call.name == "AskUserQuestion") return call.question.empty() ? std::nullopt : std::optional(call.question);
  const std::string& what = !call.description.empty() ? call.description : call.command;
  return permissionQuestion(what.empty() ? call.name : call.name + ": " + what);
}

}  // namespace

ClaudeCodeSource::ClaudeCodeSource(std::filesystem::path root, std::filesystem::path procRoot)
    : ListedFolderSource(std::move(root), std::move(procRoot)) {}

std::filesystem::path ClaudeCodeSource::defaultRoot() {
  if (auto configured = folderFromEnvironment("CLAUDE_CONFIG_DIR")) return *configured;
  return inHomeFolder(".claude");
}

std::string_view ClaudeCodeSource::agent() const { return claudeCodeAgent; }

SourceCapabilities ClaudeCodeSource::capabilities() const {
  // The registry tells of permission prompts and questions; no to-do tool was offered offline, but
  // TodoWrite's list is read where a session has one.
  return SourceCapabilities{true, true, true, true};
}

// The project folders are those of the last listing, so the answer can change after an update.
std::vector<std::filesystem::path> ClaudeCodeSource::watchedFolders() const {
  std::vector<std::filesystem::path> folders{root_, root_ / "projects", root_ / "sessions"};
  folders.insert(folders.end(), projectFolders_.begin(), projectFolders_.end());
  return folders;
}

// Sorts a change by how little has to be read again: one registry file, one known transcript, or a
// new listing of everything. Nothing is read here; update does that.
void ClaudeCodeSource::noteChange(const std::filesystem::path& folder, std::string_view name) {
  if (folder == root_ / "sessions") {
    // A changed, new or deleted registry file needs no listing, since readRegistry handles all
    // three. Without a name it is unknown which file changed, so everything is listed.
    if (isRegistryName(name)) {
      changedRegistry_.insert(std::string(name));
    } else if (name.empty()) {
      listAgain();
    }
    return;
  }
  if (projectFolders_.count(folder) && !name.empty()) {
    if (const auto id = transcriptId(name)) {
      if (transcripts_.count(*id)) {
        changedTranscripts_.insert(*id);
        return;
      }
    }
    // A sub-agent's folder or memory/ tells nothing; a new transcript is found by listing.
    if (!name.ends_with(transcriptSuffix)) return;
  }
  // Reached for a transcript not known yet, for a change without a name and for changes in other
  // folders, such as a new project folder.
  listAgain();
}

void ClaudeCodeSource::forgetRows() {
  for (auto& [id, transcript] : transcripts_) transcript.forgetRow();
}

void ClaudeCodeSource::read(Transcript& transcript) { transcript.read(folder_); }

// Collects what is on disk now, reads only what is new or has moved, and then drops whatever was
// not seen.
void ClaudeCodeSource::list() {
  problem_.clear();
  const std::filesystem::path projects = root_ / "projects";
  std::set<std::filesystem::path> folders;
  std::set<std::string> seen;
  std::error_code error;
  std::filesystem::directory_iterator keys(projects, error);
  // A projects folder that doesn't exist is no problem to report, only one that is there and can't
  // be opened.
  if (error && isRealFolder(projects) && error != std::errc::no_such_file_or_directory) {
    problem_ = cannotRead("Claude Code's", projects);
  }
  for (std::filesystem::directory_iterator end; !error && keys != end; keys.increment(error)) {
    if (!isRealFolder(keys->path())) continue;
    folders.insert(keys->path());
    std::error_code inner;
    for (std::filesystem::directory_iterator files(keys->path(), inner), last; !inner && files != last; files.increment(inner)) {
      const auto id = transcriptId(files->path().filename().native());
      // A session is known by its id alone, so if two project folders hold the same name, the
      // first one met is used.
      if (!id || seen.count(*id)) continue;
      if (!isRealFile(files->path())) continue;
      seen.insert(*id);
      auto [found, added] = transcripts_.try_emplace(*id);
      // A known transcript at the same path is not read again here; its changes come through
      // noteChange or a full update.
      if (added || found->second.file != files->path()) {
        found->second.file = files->path();
        read(found->second);
      }
    }
  }
  // A transcript that is gone from the disk takes its facts and its kept row with it.
  std::erase_if(transcripts_, [&](const auto& item) { return !seen.count(item.first); });
  projectFolders_ = std::move(folders);

  std::set<std::string> entries;
  std::error_code registryError;
  for (std::filesystem::directory_iterator files(root_ / "sessions", registryError), end; !registryError && files != end;
       files.increment(registryError)) {
    const std::string name = files->path().filename().native();
    if (isRegistryName(name)) entries.insert(name);
  }
  // If the sessions folder is missing, the set is empty and all entries go.
  std::erase_if(registry_, [&](const auto& item) { return !entries.count(item.first); });
  forgetRows();
  for (const std::string& name : entries) readRegistry(name);
}

void ClaudeCodeSource::readRegistry(const std::string& fileName) {
  forgetRows();  // an entry's status, name and time go into its session's row
  const auto text = readSmallFile(root_ / "sessions" / fileName, maxRegistryBytes);
  const auto entry = text ? claude_code::parseRegistryEntry(*text) : std::nullopt;
  if (entry) {
    // A file that can't be read or parsed removes the earlier entry, so a deleted file no longer
    // keeps its session alive.
    registry_[fileName] = *entry;
  } else {
    registry_.erase(fileName);
  }
}

bool ClaudeCodeSource::update(bool everything) {
  // Worked out before any reading, because the sets of changes are emptied further down.
  const bool changed = listingDue(everything) || !changedTranscripts_.empty() || !changedRegistry_.empty();
  if (listingDue(everything)) {
    startListing();
    list();
    // A full update also reads the transcripts whose paths stayed the same and forgets the
    // repositories looked up so far.
    if (everything) {
      repositories_.forget();
      for (auto& [id, transcript] : transcripts_) read(transcript);
    }
  }
  for (const std::string& id : changedTranscripts_) {
    // The listing just above may have dropped this transcript, so the id is looked up rather than
    // taken as present.
    if (const auto found = transcripts_.find(id); found != transcripts_.end()) read(found->second);
  }
  for (const std::string& name : changedRegistry_) readRegistry(name);
  changedTranscripts_.clear();
  changedRegistry_.clear();
  return changed;
}

// Several entries can name the same session; the first one whose process still runs is used, and
// entries left by ended processes are passed over.
const RegistryEntry* ClaudeCodeSource::liveEntry(const std::string& id) const {
  for (const auto& [name, entry] : registry_) {
    if (entry.sessionId != id) continue;
    // A pid counts only while it is the very process that wrote the entry (pids are reused).
    const auto start = processStartTicks(entry.pid, procRoot_);
    // If the entry says its process began at tick 5000 and the pid now belongs to one begun at
    // 9000, the entry is not live. An entry without a start time is accepted as soon as the pid
    // exists.
    if (start && (!entry.procStart || *start == *entry.procStart)) return &entry;
  }
  return nullptr;
}

Liveness ClaudeCodeSource::liveness(const std::string& id, ProcessLiveness&) const {
  const auto found = transcripts_.find(id);
  if (liveEntry(id) != nullptr) return Liveness::alive;
  // A headless session without a live entry can't be settled from the registry, so it is unknown
  // here; rows decides by its age.
  if (found != transcripts_.end() && found->second.facts.headless) return Liveness::unknown;
  return Liveness::dead;
}

std::vector<WidgetSnapshot::Session> ClaudeCodeSource::rows(ProcessLiveness&, foundation::Date now) const {
  std::vector<WidgetSnapshot::Session> rows;
  rows.reserve(transcripts_.size());
  for (const auto& [id, transcript] : transcripts_) {
    const TranscriptFacts& facts = transcript.facts;
    if (facts.order == 0) continue;  // nothing of a conversation yet
    const RegistryEntry* entry = liveEntry(id);
    Liveness alive = entry != nullptr ? Liveness::alive : facts.headless ? Liveness::unknown : Liveness::dead;
    AgentRowFacts row;
    row.id = id;
    row.titles = {facts.customTitle, facts.aiTitle};
    // Only a name marked "auto" or "user" is used, and it goes after the transcript's titles but
    // before the first prompt.
    if (entry != nullptr && (entry->nameSource == "auto" || entry->nameSource == "user")) row.titles.push_back(entry->name);
    row.titles.push_back(facts.firstPrompt);
    row.cwd = facts.cwd;
    // The latest of the last message, the file's modification and the registry's time. A missing
    // value stands in as the distant past, so it never wins over a real one.
    row.updatedAt = std::max(facts.lastTimestamp.value_or(foundation::distantPast),
                             transcript.lines.modified().value_or(foundation::distantPast));
    if (entry != nullptr && entry->updatedAt) row.updatedAt = std::max(row.updatedAt, *entry->updatedAt);

    if (alive == Liveness::unknown) {
      alive = now - row.updatedAt <= claudeHeadlessWindowSeconds ? Liveness::alive : Liveness::dead;
    }
    // Both values can change without any file changing, when a process ends or the headless window
    // runs out. A kept row is therefore reused only if it was made with the same two.
    const MadeWith madeWith{alive, entry != nullptr};
    if (const auto* kept = transcript.keptRow(madeWith)) {
      rows.push_back(*kept);
      continue;
    }
    const OpenToolCall* open = latestOpen(facts, anyCall);
    const OpenToolCall* asking = latestOpen(facts, asksUser);
    // The order matters: a dead session is closed even if calls were left open, then the
    // registry's word counts, and only without a status known here does the transcript decide.
    if (alive == Liveness::dead) {
      row.status = SessionStatus::closed;
    } else if (entry != nullptr && entry->status == "waiting") {
      row.status = SessionStatus::needsInput;
      // Waiting for input refers to the call that asks the user, while other waits, such as a
      // permission prompt, refer to the latest open call. With neither, the row needs input but
      // has no question.
      if (entry->waitingFor == "input needed" && asking != nullptr) {
        row.question = questionOfCall(*asking);
      } else if (open != nullptr) {
        row.question = questionOfCall(*open);
      }
    } else if (entry != nullptr && entry->status == "busy") {
      row.status = SessionStatus::working;
    } else if (entry != nullptr && entry->status == "idle") {
      row.status = SessionStatus::idle;
    } else if (asking != nullptr) {
      row.status = SessionStatus::needsInput;
      // Without an open call, the order of the turn marks decides: begin 12 and end 9 is a turn
      // still running, begin 12 and end 15 is idle.
      row.question = questionOfCall(*asking);
    } else if (open != nullptr || facts.lastTurnBegin > facts.lastTurnEnd) {
      row.status = SessionStatus::working;
    } else {
      row.status = SessionStatus::idle;
    }
    // The order is what the open call says it does, the to-do in progress, the bare tool name and
    // the latest description seen.
    if (open != nullptr) row.activities.push_back(open->description);
    row.activities.push_back(facts.todoInProgress);
    if (open != nullptr) row.activities.push_back(open->name);
    row.activities.push_back(facts.latestDescription);
    row.done = facts.todosDone;
    row.total = facts.todosTotal;
    rows.push_back(transcript.keepRow(madeWith, agentRow(row, agent(), repositories_)));
  }
  return rows;
}

// Lists the pid of every entry, including those whose process has ended.
std::vector<pid_t> ClaudeCodeSource::processes() const {
  std::vector<pid_t> pids;
  for (const auto& [name, entry] : registry_) pids.push_back(entry.pid);
  return pids;
}

// No file changes when a headless session grows too old, so this gives the next moment at which
// one does. Updates at 1000 and 1300 with a window of w seconds give 1000 + w while that is ahead,
// then 1300 + w, then nothing.
std::optional<foundation::Date> ClaudeCodeSource::changesAt(foundation::Date now) const {
  std::optional<foundation::Date> earliest;
  for (const auto& [id, transcript] : transcripts_) {
    if (!transcript.facts.headless) continue;
    const foundation::Date updated = std::max(transcript.facts.lastTimestamp.value_or(foundation::distantPast),
                                              transcript.lines.modified().value_or(foundation::distantPast));
    const foundation::Date closes{updated.secondsSinceReferenceDate + claudeHeadlessWindowSeconds};
    if (closes > now && (!earliest || closes < *earliest)) earliest = closes;
  }
  return earliest;
}

std::uint64_t ClaudeCodeSource::bytesRead() const { return bytesReadOf(transcripts_); }

}  // namespace brellan::companion
