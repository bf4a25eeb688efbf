/*
 * Follows Codex's threads by reading the rollout files in the year, month and day folders under
 * "sessions", and makes one row for each thread from its folded facts, its name in the index and
 * whether a process holds its lock. noteChange() just marks what is to be looked at; update() then
 * does the reading and clears the marks, and rows() and processes() work from the result. Who
 * holds a lock is looked up when asked for and cached, even from const methods, so update() has to
 * forget those answers before a new holder can show.
 */
#include "companion/codex/codex_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "companion/core/agent_names.h"
#include "companion/core/process_facts.h"
#include "companion/core/iso_timestamp.h"
#include "model/session_status.h"
#include "companion/core/untrusted_text.h"
#include "companion/core/agent_folder.h"

namespace brellan::companion {
namespace codex {
namespace {

constexpr std::size_t maxKeptBytes = 4096;

// Calls still open when a turn completes or is aborted are dropped with it, since an aborted one
// may get no output.
void endTurn(RolloutFacts& facts) {
  facts.lastTurnEnd = facts.order;
  facts.openCalls.clear();
}

void foldPlan(RolloutFacts& facts, const JsonValue& arguments) {
  simdjson::dom::array steps;
  const auto plan = member(arguments, "plan");
  if (!plan || plan->get_array().get(steps) != simdjson::SUCCESS) return;
  // Each update_plan call carries the whole plan, so the counts start over; a call without a
  // readable plan has returned above and left the old one. Of several steps in progress the first
  // is shown.
  facts.planDone = facts.planTotal = 0;
  facts.planInProgress.clear();
  for (const JsonValue item : steps) {
    const std::optional<JsonValue> step = item;
    const std::string_view status = stringViewAt(step, "status");
    ++facts.planTotal;
    if (status == "completed") ++facts.planDone;
    if (status == "in_progress" && facts.planInProgress.empty()) facts.planInProgress = stringAt(step, "step", maxKeptBytes);
  }
}

}  // namespace

// Takes the thread's id out of a file name: "rollout-2027-01-02T07-56-40-ab12_cd.jsonl" gives
// "ab12". Other names give nothing, which is how list() passes over files that are no rollouts.
std::optional<std::string> rolloutId(std::string_view fileName) {
  constexpr std::string_view prefix = "rollout-", suffix = ".jsonl";
  constexpr std::size_t timeLength = 19;  // 2027-01-02T07-56-40
  if (!fileName.starts_with(prefix) || !fileName.ends_with(suffix)) return std::nullopt;
  fileName.remove_suffix(suffix.size());
  // The length is tested first, as the index after it would otherwise run past the end. The 2
  // stands for the dash and at least one character of id.
  if (fileName.size() < prefix.size() + timeLength + 2 || fileName[prefix.size() + timeLength] != '-') return std::nullopt;
  std::string_view id = fileName.substr(prefix.size() + timeLength + 1);
  id = id.substr(0, id.find('_'));  // a rolled-back thread's file adds "_<rollout id>"
  // holders() builds a lock file's path from the id, and these characters leave no room for a
  // slash or a dot.
  if (id.empty() || id.size() > 100 || !std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
      })) {
    return std::nullopt;
  }
  return std::string(id);
}

void RolloutFolder::fold(RolloutFacts& facts, std::string_view text) {
  parser_.parse(text, [&](const JsonValue& root) {
    const std::optional<JsonValue> line = root;
    const std::string_view type = stringViewAt(line, "type");
    const auto payload = member(line, "payload");
    // Lines without a type or payload are not counted, so a file holding nothing else keeps
    // `order` at 0 and gets no row.
    if (type.empty() || !payload) return;
    ++facts.order;
    if (const auto date = parseTimestamp(stringViewAt(line, "timestamp")); date && (!facts.lastTimestamp || *date > *facts.lastTimestamp)) {
      facts.lastTimestamp = *date;
    }
    const std::string_view kind = stringViewAt(payload, "type");
    if (type == "session_meta") {
      facts.id = stringAt(payload, "id", 256);
      facts.cwd = stringAt(payload, "cwd", maxKeptBytes);
      facts.repositoryURL = stringAt(member(payload, "git"), "repository_url", maxKeptBytes);
    } else if (type == "turn_context") {
      // A turn may run in another folder than the session began in; an empty cwd does not wipe the
      // known one.
      if (std::string cwd = stringAt(payload, "cwd", maxKeptBytes); !cwd.empty()) facts.cwd = std::move(cwd);
    } else if (type == "event_msg") {
      if (kind == "task_started") {
        facts.lastTurnBegin = facts.order;
      } else if (kind == "task_complete" || kind == "turn_aborted") {
        endTurn(facts);
      }
    } else if (type == "response_item") {
      if (kind == "message") {
        // Once a first prompt is kept, later messages are passed over.
        if (stringViewAt(payload, "role") != "user" || !facts.firstPrompt.empty()) return;
        simdjson::dom::array content;
        const auto list = member(payload, "content");
        if (!list || list->get_array().get(content) != simdjson::SUCCESS) return;
        for (const JsonValue part : content) {
          const std::string_view said = stringViewAt(std::optional<JsonValue>(part), "text");
          const auto start = said.find_first_not_of(" \t\r\n");
          // Context the CLI injects (environment, instructions) comes in tags.
          if (start == std::string_view::npos || said[start] == '<') continue;
          facts.firstPrompt = std::string(leadingBytes(said, maxKeptBytes));
          break;
        }
      } else if (kind == "function_call" || kind == "custom_tool_call") {
        const std::string callId = stringAt(payload, "call_id", 256);
        if (callId.empty()) return;
        OpenCall call;
        call.name = stringAt(payload, "name", 256);
        call.order = facts.order;
        // The arguments are a string that holds JSON of its own. They need a second parser,
        // because this line's document is still in use and a simdjson parser holds one document at
        // a time. Input that is not JSON still leaves a call with its name and order.
        const std::string_view arguments = stringViewAt(payload, kind == "function_call" ? "arguments" : "input");
        argumentsParser_.parse(arguments, [&](const JsonValue& value) {
          const std::optional<JsonValue> given = value;
          if (call.name == "update_plan") foldPlan(facts, value);
          if (call.name == "request_user_input") {
            simdjson::dom::array questions;
            if (const auto list = member(given, "questions"); list && list->get_array().get(questions) == simdjson::SUCCESS) {
              for (const JsonValue question : questions) {
                call.question = stringAt(question, "question", maxKeptBytes);
                break;
              }
            }
          }
          call.activity = stringAt(given, "justification", maxKeptBytes);
          if (call.activity.empty()) call.activity = stringAt(given, "cmd", maxKeptBytes);
        });
        // Copied before the call is moved away below, and set for update_plan as well.
        facts.latestToolName = call.name;
        // The plan is stored, not run: its call waits for nothing.
        if (call.name != "update_plan") facts.openCalls[callId] = std::move(call);
      } else if (kind == "function_call_output" || kind == "custom_tool_call_output") {
        facts.openCalls.erase(std::string(stringViewAt(payload, "call_id")));
      }
    }
  });
}

}  // namespace codex

namespace {

// Stops quietly at the first error, so a folder that is missing or cannot be opened simply has no
// entries.
template <class Each>
void eachEntry(const std::filesystem::path& folder, Each&& each) {
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) each(entry->path());
}

// openCalls is sorted by call id, which says nothing of time, so the greatest `order` is searched
// for. Null when no call fits.
const codex::OpenCall* latestOpen(const codex::RolloutFacts& facts, bool questionsOnly) {
  const codex::OpenCall* latest = nullptr;
  for (const auto& [id, call] : facts.openCalls) {
    if (questionsOnly && call.name != "request_user_input") continue;
    if (latest == nullptr || call.order > latest->order) latest = &call;
  }
  return latest;
}

}  // namespace

CodexSource::CodexSource(std::filesystem::path root, std::filesystem::path procRoot)
    : ListedFolderSource(std::move(root), std::move(procRoot)) {}

std::filesystem::path CodexSource::defaultRoot() {
  if (auto configured = folderFromEnvironment("CODEX_HOME")) return *configured;
  return inHomeFolder(".codex");
}

std::string_view CodexSource::agent() const { return codexAgent; }

SourceCapabilities CodexSource::capabilities() const {
  // Approval prompts are never written: a call waiting for one looks like a call running.
  return SourceCapabilities{false, true, true, true};
}

// dayFolders_ also holds the year and month folders, so the first file of a new month or day is
// noticed through its new folder. The set is as fresh as the last listing.
std::vector<std::filesystem::path> CodexSource::watchedFolders() const {
  std::vector<std::filesystem::path> folders{root_, root_ / "sessions", root_ / "thread-writer-locks"};
  folders.insert(folders.end(), dayFolders_.begin(), dayFolders_.end());
  return folders;
}

void CodexSource::noteChange(const std::filesystem::path& folder, std::string_view name) {
  if (folder == root_ && name == "session_index.jsonl") {
    indexChanged_ = true;
    return;
  }
  if (folder == root_ / "thread-writer-locks") {
    locksChanged_ = true;  // a lock taken or given up: its holders are read when the rows are made
    return;
  }
  // A known thread's file just needs reading on. A rollout not seen before, or a change without a
  // name, falls through to a new listing.
  if (!name.empty()) {
    if (const auto id = codex::rolloutId(name); id && rollouts_.count(*id)) {
      changed_.insert(*id);
      return;
    }
    if (folder == root_ && name != "sessions") return;  // other files of the folder tell nothing
  }
  listAgain();
}

void CodexSource::read(Rollout& rollout) { rollout.read(folder_); }

void CodexSource::list() {
  problem_.clear();
  const std::filesystem::path sessions = root_ / "sessions";
  std::error_code error;
  // Opened just to learn whether it can be: eachEntry() below would hide the failure. A folder
  // that is not there is no problem to report.
  std::filesystem::directory_iterator probe(sessions, error);
  if (error && isRealFolder(sessions)) {
    problem_ = cannotRead("Codex's", sessions);
  }
  std::set<std::filesystem::path> folders;
  std::set<std::string> seen;
  eachEntry(sessions, [&](const std::filesystem::path& year) {
    if (!isRealFolder(year)) return;
    folders.insert(year);
    eachEntry(year, [&](const std::filesystem::path& month) {
      if (!isRealFolder(month)) return;
      folders.insert(month);
      eachEntry(month, [&](const std::filesystem::path& day) {
        if (!isRealFolder(day)) return;
        folders.insert(day);
        eachEntry(day, [&](const std::filesystem::path& file) {
          const auto id = codex::rolloutId(file.filename().native());
          if (!id) return;
          if (!isRealFile(file)) return;
          seen.insert(*id);
          auto [found, added] = rollouts_.try_emplace(*id);
          // Of two files of one thread, the one written last tells its present.
          if (added || found->second.file != file) {
            if (!added) {
              std::error_code a, b;
              // With files last written at 9:00 and 10:00, the later one wins whichever is listed
              // first. If the time of the file held so far cannot be read, the other one takes its
              // place.
              if (std::filesystem::last_write_time(file, a) < std::filesystem::last_write_time(found->second.file, b) && !b) return;
            }
            // Facts and reading position belong to the old file; kept, they would mix two files'
            // lines and orders.
            found->second = Rollout{};
            found->second.file = file;
            read(found->second);
          }
        });
      });
    });
  });
  // Done after the whole walk, when `seen` is complete; earlier it would drop threads whose
  // folders were still to come.
  std::erase_if(rollouts_, [&](const auto& item) { return !seen.count(item.first); });
  dayFolders_ = std::move(folders);
}

void CodexSource::readIndex() {
  JsonLineParser parser;
  // Lines are taken in file order, so a thread named twice has its last name.
  index_.read(root_ / "session_index.jsonl", [&] { names_.clear(); }, [&](std::string_view line) {
    parser.parse(line, [&](const JsonValue& root) {
      const std::optional<JsonValue> entry = root;
      std::string id = stringAt(entry, "id", 256);
      std::string name = stringAt(entry, "thread_name", 4096);
      // The cap bounds how much memory a huge index can take.
      if (!id.empty() && !name.empty() && names_.size() < 100000) names_[std::move(id)] = std::move(name);
    });
  });
}

bool CodexSource::update(bool everything) {
  // Worked out first, because the marks it is made from are cleared further down.
  const bool changed = listingDue(everything) || !changed_.empty() || indexChanged_ || locksChanged_;
  // Who holds the locks is read again when a lock file came or went, and when a thread whose lock
  // file no one held was written (a CLI that resumed it holds a lock file that was there already;
  // one without a lock file makes one). A holder that ends is followed with a pidfd (processEnded).
  bool lookAgain = locksChanged_ || listingDue(everything);
  // Forgets which lock files exist, so that holders() looks at the disk again.
  if (lookAgain) lockFiles_.clear();
  for (const std::string& id : changed_) {
    // holders() has to be called first: it enters the id in lockFiles_, and at() would throw
    // without it.
    lookAgain = lookAgain || (holders(id).empty() && lockFiles_.at(id).has_value());
  }
  // Comes after the loop, whose calls to holders() may have filled these caches again.
  if (lookAgain) forgetHolders();
  locksChanged_ = false;
  if (listingDue(everything)) {
    startListing();
    list();
    if (everything) {
      repositories_.forget();
      // A full update reads each rollout, also those whose file no change was noted for.
      for (auto& [id, rollout] : rollouts_) read(rollout);
    }
  }
  for (const std::string& id : changed_) {
    // The listing above may have dropped a thread that was marked as changed.
    if (const auto found = rollouts_.find(id); found != rollouts_.end()) read(found->second);
  }
  changed_.clear();
  if (indexChanged_ || everything) {
    readIndex();
    for (auto& [id, rollout] : rollouts_) rollout.forgetRow();  // titles come from the index
  }
  indexChanged_ = false;
  return changed;
}

// holdersByDevice_ is left alone here; holders() empties it when it reads the locks anew.
void CodexSource::forgetHolders() {
  procLocks_.reset();
  holdersById_.clear();
}

// Goes from id to lock file, from there to device and inode, and looks these up in the system's
// table of locks. Each step is cached, so asking for many threads reads the table once until
// forgetHolders().
std::vector<pid_t> CodexSource::holders(const std::string& id) const {
  // A thread without a lock file has no holder, whoever holds locks now.
  auto [file, unread] = lockFiles_.try_emplace(id);
  // An absent file is remembered too, and not looked for again until update() clears lockFiles_.
  if (unread) {
    struct stat status {};
    const std::filesystem::path lock = root_ / "thread-writer-locks" / (id + ".lock");
    // lstat does not follow a symbolic link, so a link in the lock's place counts as no lock file.
    if (::lstat(lock.c_str(), &status) == 0 && S_ISREG(status.st_mode)) file->second.emplace(status.st_dev, status.st_ino);
  }
  if (!file->second) return {};
  if (procLocks_) {
    if (const auto known = holdersById_.find(id); known != holdersById_.end()) return known->second;
  }
  // Entered before the search, so that "no holder" is remembered like any other answer.
  std::vector<pid_t>& known = holdersById_[id];
  known.clear();
  if (!procLocks_) {
    procLocks_ = readProcLocks(procRoot_);
    holdersByDevice_.clear();
  }
  const auto [device, inode] = *file->second;
  auto found = holdersByDevice_.find(device);
  // The table is sorted out once for each device; further locks on the same device need just a
  // lookup by inode.
  if (found == holdersByDevice_.end()) found = holdersByDevice_.emplace(device, lockHolders(*procLocks_, device)).first;
  if (const auto held = found->second.find(inode); held != found->second.end()) known = held->second;
  return known;
}

// The lock alone decides: without a holder the thread is dead, whatever its last lines say.
Liveness CodexSource::liveness(const std::string& id, ProcessLiveness&) const {
  return holders(id).empty() ? Liveness::dead : Liveness::alive;
}

std::vector<WidgetSnapshot::Session> CodexSource::rows(ProcessLiveness&, foundation::Date) const {
  std::vector<WidgetSnapshot::Session> rows;
  for (const auto& [id, rollout] : rollouts_) {
    const codex::RolloutFacts& facts = rollout.facts;
    if (facts.order == 0) continue;
    const bool held = !holders(id).empty();
    // A kept row is asked for by `held` alone, so a change in anything else it was made from must
    // drop it, as update() does when it reads the index.
    if (const auto* kept = rollout.keptRow(held)) {
      rows.push_back(*kept);
      continue;
    }
    AgentRowFacts row;
    row.id = id;
    if (const auto named = names_.find(id); named != names_.end()) row.titles.push_back(named->second);
    row.titles.push_back(facts.firstPrompt);
    row.repositoryURL = facts.repositoryURL;
    row.cwd = facts.cwd;
    // Without a timestamp in its lines, the file's modification time stands in, and failing that
    // the distant past.
    row.updatedAt = facts.lastTimestamp.value_or(rollout.lines.modified().value_or(foundation::distantPast));
    const codex::OpenCall* asking = latestOpen(facts, true);
    const codex::OpenCall* open = latestOpen(facts, false);
    // The order of these tests matters. A CLI that was killed leaves its turn and calls open, so
    // an unheld thread is closed first of all; a question comes before working, as its turn is
    // still running. With the lock held and no question, a begin at 12 and an end at 9 mean
    // working, an end at 15 idle.
    if (!held) {
      row.status = SessionStatus::closed;
    } else if (asking != nullptr) {
      row.status = SessionStatus::needsInput;
      row.question = asking->question;
    } else if (facts.lastTurnBegin > facts.lastTurnEnd) {
      row.status = SessionStatus::working;
    } else {
      row.status = SessionStatus::idle;
    }
    // Listed from the most telling to the least: the plan's step, the open call's activity and
    // name, then the latest tool, which remains after its call has ended.
    row.activities.push_back(facts.planInProgress);
    if (open != nullptr) row.activities.insert(row.activities.end(), {open->activity, open->name});
    row.activities.push_back(facts.latestToolName);
    row.done = facts.planDone;
    row.total = facts.planTotal;
    rows.push_back(rollout.keepRow(held, agentRow(row, agent(), repositories_)));
  }
  return rows;
}

// A process that holds the locks of two threads is listed twice.
std::vector<pid_t> CodexSource::processes() const {
  std::vector<pid_t> pids;
  for (const auto& [id, rollout] : rollouts_) {
    for (const pid_t pid : holders(id)) pids.push_back(pid);
  }
  return pids;
}

std::uint64_t CodexSource::bytesRead() const {
  return index_.bytesRead() + bytesReadOf(rollouts_);
}

}  // namespace brellan::companion
