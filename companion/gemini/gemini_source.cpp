/*
 * Turns Gemini CLI's chat logs into session rows. Each log's records are folded into facts, a list
 * of messages with their tool calls, and a row's status is judged from those facts only when rows
 * are asked for. Change notices either mark one known chat or ask for a new listing, and update()
 * then does the reading. A scan of /proc, matched to projects by working folder, tells which chats
 * still have a process; update() drops it when it may be out of date, and the const queries build
 * it again on demand and share it.
 */
#include "companion/gemini/gemini_source.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>

#include "companion/core/agent_names.h"
#include "companion/core/process_facts.h"
#include "companion/core/iso_timestamp.h"
#include "model/session_status.h"
#include "companion/core/untrusted_text.h"
#include "companion/core/agent_folder.h"

namespace brellan::companion {
namespace gemini {
namespace {

constexpr std::size_t maxKeptBytes = 4096;
constexpr std::size_t maxMessages = 100000;

// The elements of the array at `key`; none when it is missing or not an array (a default array
// must not be walked).
std::vector<JsonValue> arrayAt(const std::optional<JsonValue>& object, std::string_view key) {
  std::vector<JsonValue> elements;
  simdjson::dom::array list;
  const auto value = member(object, key);
  if (!value || value->get_array().get(list) != simdjson::SUCCESS) return elements;
  for (const JsonValue element : list) elements.push_back(element);
  return elements;
}

// Keeps only what a row can use from a call, chosen by the tool's name. Arguments that are missing
// or of another type leave their fields empty or zero.
ToolCall callOf(const std::optional<JsonValue>& call) {
  ToolCall made;
  made.name = stringAt(call, "name", 256);
  made.status = stringAt(call, "status", 64);
  // The record's own `description` is the tool's (the same for every call): not what this call does.
  const auto args = member(call, "args");
  if (made.name == "ask_user") {
    for (const JsonValue question : arrayAt(args, "questions")) {
      made.question = stringAt(question, "question", maxKeptBytes);
      break;
    }
  } else if (made.name == "update_topic") {
    made.intent = stringAt(args, "strategic_intent", maxKeptBytes);
    made.topicTitle = stringAt(args, "title", maxKeptBytes);
  } else if (made.name == "write_todos") {
    made.todos = true;
    for (const JsonValue item : arrayAt(args, "todos")) {
      const std::string_view status = stringViewAt(item, "status");
      // Cancelled items count in neither number: one completed, one in progress, one cancelled and
      // one with another status give 1 done of 3.
      if (status == "cancelled") continue;
      ++made.todosTotal;
      if (status == "completed") ++made.todosDone;
      if (status == "in_progress" && made.todoInProgress.empty()) made.todoInProgress = stringAt(item, "description", maxKeptBytes);
    }
  } else if (made.name == "run_shell_command") {
    made.description = stringAt(args, "description", maxKeptBytes);
  }
  // The fallback for other tools, and for a shell command that came without a description.
  if (made.description.empty()) made.description = stringAt(call, "displayName", 256);
  return made;
}

// Reads a record's fields into `message`; fields the record lacks stay as they were (a patch).
void readMessage(Message& message, const std::optional<JsonValue>& record) {
  // Read before the content, whose meaning depends on it: only a `user` message keeps a prompt
  // text.
  if (std::string type = stringAt(record, "type", 64); !type.empty()) message.type = std::move(type);
  if (const auto content = member(record, "content")) {
    // The flags describe one content together, so a new content starts them afresh; a patch
    // without `content` skips this block and keeps them.
    message.prompt = message.toolResult = message.text = false;
    std::string_view text;
    if (content->get_string().get(text) == simdjson::SUCCESS) {
      message.text = !text.empty();
      if (message.type == "user") message.promptText = std::string(leadingBytes(text, maxKeptBytes));
    } else {
      simdjson::dom::array parts;
      if (content->get_array().get(parts) == simdjson::SUCCESS) {
        for (const JsonValue part : parts) {
          const std::optional<JsonValue> item = part;
          // Marks the record as a tool's answer, so that a `user` record holding one is not taken
          // for something the user typed.
          if (member(item, "functionResponse")) message.toolResult = true;
          const std::string_view said = stringViewAt(item, "text");
          if (!said.empty()) {
            message.text = true;
            if (message.promptText.empty() && message.type == "user") message.promptText = std::string(leadingBytes(said, maxKeptBytes));
          }
        }
      }
    }
    // The session's first user record is context the CLI injects, not a prompt.
    message.prompt = message.type == "user" && !message.toolResult && !message.promptText.empty() &&
                     !message.promptText.starts_with("<session_context>");
  }
  // The calls are replaced as a whole when the key is there, so a call's newer status takes the
  // place of the old one; an empty array clears them.
  if (member(record, "toolCalls")) {
    message.calls.clear();
    for (const JsonValue call : arrayAt(record, "toolCalls")) message.calls.push_back(callOf(call));
  }
}

}  // namespace

// Applies the records to the facts in the order they were written, since later ones amend earlier
// ones. The `$` records are handled first and return: one without an `id` of its own would
// otherwise be read as the metadata line.
void ChatFolder::fold(ChatFacts& facts, std::string_view text) {
  parser_.parse(text, [&](const JsonValue& root) {
    const std::optional<JsonValue> record = root;
    if (const auto set = member(record, "$set")) {
      if (std::string summary = stringAt(set, "summary", maxKeptBytes); !summary.empty()) facts.summary = std::move(summary);
      if (const auto date = parseTimestamp(stringViewAt(set, "lastUpdated"))) facts.lastUpdated = *date;
      return;
    }
    if (const auto rewind = member(record, "$rewindTo")) {
      std::string_view id;
      if (rewind->get_string().get(id) != simdjson::SUCCESS) return;
      const auto at = std::find_if(facts.messages.begin(), facts.messages.end(), [&](const Message& m) { return m.id == id; });
      // Drops the named message and those after it: rewinding a, b, c to b leaves a. An unknown id
      // gives `end()`, and nothing is erased.
      facts.messages.erase(at, facts.messages.end());
      return;
    }
    if (const auto patch = member(record, "$patch")) {
      for (const JsonValue update : arrayAt(patch, "updates")) {
        const std::string_view id = stringViewAt(update, "id");
        for (Message& message : facts.messages) {
          // A patch only amends messages already held; an id not found adds none.
          if (message.id == id) readMessage(message, update);
        }
      }
      return;
    }
    const std::string id = stringAt(record, "id", 256);
    if (id.empty()) {
      // The metadata line.
      if (std::string session = stringAt(record, "sessionId", 256); !session.empty()) facts.sessionId = std::move(session);
      if (stringViewAt(record, "kind") == "subagent") facts.subagent = true;
      if (std::string summary = stringAt(record, "summary", maxKeptBytes); !summary.empty()) facts.summary = std::move(summary);
      if (const auto date = parseTimestamp(stringViewAt(record, "lastUpdated"))) facts.lastUpdated = *date;
      return;
    }
    // A message's timestamp only moves the date forward, so a rewritten older record does not make
    // the session look older. The `lastUpdated` of `$set` and of the metadata line is taken as it
    // is.
    if (const auto date = parseTimestamp(stringViewAt(record, "timestamp")); date && (!facts.lastUpdated || *date > *facts.lastUpdated)) {
      facts.lastUpdated = *date;
    }
    // The last record of an id replaces the earlier one, in its place.
    auto found = std::find_if(facts.messages.begin(), facts.messages.end(), [&](const Message& m) { return m.id == id; });
    if (found == facts.messages.end()) {
      // At the cap new ids are ignored, which bounds the memory a log can take; messages already
      // held still get their updates.
      if (facts.messages.size() >= maxMessages) return;
      facts.messages.push_back(Message{});
      found = facts.messages.end() - 1;
      found->id = id;
    }
    readMessage(*found, record);
  });
}

}  // namespace gemini

namespace {

// A process not recognised is examined again for this long after it was first seen, because a
// forked child shows its parent's arguments until it calls exec.
constexpr double lookAgainSeconds = 5;
// The least time between two scans when a write only suggests that a process was started.
constexpr double speculativeScanSeconds = 1;

double monotonicSeconds() {
  timespec clock{};
  ::clock_gettime(CLOCK_MONOTONIC, &clock);
  return static_cast<double>(clock.tv_sec) + static_cast<double>(clock.tv_nsec) * 1e-9;
}

bool isChatName(std::string_view name) { return name.starts_with("session-") && name.ends_with(".jsonl"); }

// Whether a process's arguments are those of Gemini CLI (its bundle run by node, or its launcher).
bool isGeminiProcess(const std::vector<std::string>& arguments) {
  // The script follows the interpreter and perhaps one option: `node --option /x/gemini.js`
  // matches at the third argument. Looking no further keeps a mere mention later in a command line
  // from matching.
  for (std::size_t i = 0; i < std::min<std::size_t>(arguments.size(), 3); ++i) {
    const std::string_view argument = arguments[i];
    if (argument.ends_with("/gemini.js") || argument.ends_with("/bin/gemini") || argument == "gemini") return true;
  }
  return false;
}

// What the messages alone say of a session. Whether it still has a process is not known here;
// rows() puts `closed` over the status when it has none.
struct Judged {
  SessionStatus status;
  std::optional<std::string> question;
  std::vector<std::string> activities;
  std::int64_t done = 0, total = 0;
  std::string topicTitle;
  std::string firstPrompt;
};

// Finds out whose turn it is by comparing where the last input and the last answer stand, then
// lets a call still scheduled refine that. Topic, intent and prompt are gathered in the same pass.
Judged judge(const gemini::ChatFacts& facts) {
  Judged judged;
  // Positions count from 1, so 0 means none. A prompt at index 0 and an answer at index 1 give 1
  // and 2: idle. A tool result at index 2 makes it 3 against 2: working. No messages give 0 and 0:
  // idle.
  std::size_t lastPrompt = 0, lastAnswer = 0;
  const gemini::ToolCall* asking = nullptr;
  const gemini::ToolCall* running = nullptr;
  std::string intent, todoInProgress;
  for (std::size_t i = 0; i < facts.messages.size(); ++i) {
    const gemini::Message& message = facts.messages[i];
    if (message.prompt && judged.firstPrompt.empty()) judged.firstPrompt = message.promptText;
    // A tool result counts as input like a prompt, since the model has yet to respond to it.
    if (message.prompt || message.toolResult) lastPrompt = i + 1;
    // Text that comes with calls is no answer, as the turn goes on with their results; an `info`
    // or `error` record ends the turn as an answer does.
    if ((message.type == "gemini" && message.text && message.calls.empty()) || message.type == "info" || message.type == "error") {
      lastAnswer = i + 1;
    }
    for (const gemini::ToolCall& call : message.calls) {
      if (call.name == "update_topic") {
        if (!call.intent.empty()) intent = call.intent;
        if (!call.topicTitle.empty()) judged.topicTitle = call.topicTitle;
      }
      // The list is set once the call has run: in the default approval mode a `write_todos` waits
      // `scheduled` for the user's yes, and a refused one ends `cancelled` with the old list still on.
      if (call.todos && (call.status.empty() || call.status == "success")) {
        judged.done = call.todosDone;
        judged.total = call.todosTotal;
        todoInProgress = call.todoInProgress;
      }
      // The latest scheduled call gives the activity, but a question stays noted when another call
      // is scheduled after it, so the session still shows as needing input.
      if (call.status == "scheduled") {
        if (call.name == "ask_user") asking = &call;
        running = &call;
      }
    }
  }
  // A call still scheduled after an answer or a cancel was never run.
  if (lastAnswer > lastPrompt) asking = running = nullptr;
  if (asking != nullptr) {
    judged.status = SessionStatus::needsInput;
    if (!asking->question.empty()) judged.question = asking->question;
  } else if (running != nullptr || lastPrompt > lastAnswer) {
    judged.status = SessionStatus::working;
  } else {
    judged.status = SessionStatus::idle;
  }
  judged.activities = {intent, todoInProgress};
  if (running != nullptr) judged.activities.push_back(running->description);
  return judged;
}

}  // namespace

GeminiSource::GeminiSource(std::filesystem::path root, std::filesystem::path procRoot)
    : ListedFolderSource(std::move(root), std::move(procRoot)) {}

std::filesystem::path GeminiSource::defaultRoot() {
  // The variable takes the place of the home folder, not of `.gemini` itself, which is why the
  // name is appended.
  if (auto configured = folderFromEnvironment("GEMINI_CLI_HOME")) return *configured / ".gemini";
  return inHomeFolder(".gemini");
}

std::string_view GeminiSource::agent() const { return geminiAgent; }

SourceCapabilities GeminiSource::capabilities() const {
  // An approval waiting looks like a call about to run; liveness is a process check at best.
  return SourceCapabilities{false, true, true, false};
}

// The dates in the log come first, then the file's own; the distant past makes a chat with neither
// sort last.
foundation::Date GeminiSource::Chat::updatedAt() const {
  return facts.lastUpdated.value_or(lines.modified().value_or(foundation::distantPast));
}

// The root is watched for projects.json, `tmp` for new projects, and the rest are the project and
// chats folders found by the last listing, so the answer changes after each listing that finds
// others.
std::vector<std::filesystem::path> GeminiSource::watchedFolders() const {
  std::vector<std::filesystem::path> folders{root_, root_ / "tmp"};
  folders.insert(folders.end(), folders_.begin(), folders_.end());
  return folders;
}

// Only marks work for update(). A known chat is read again by itself; a new chat, or a change
// without a name, needs a listing. The tests in between keep unrelated writes from causing one.
void GeminiSource::noteChange(const std::filesystem::path& folder, std::string_view name) {
  if (!name.empty() && isChatName(name)) {
    const std::filesystem::path file = folder / std::string(name);
    if (chats_.count(file)) {
      changed_.insert(file);
      return;
    }
  }
  if (folder == root_ && !name.empty() && name != "projects.json" && name != "tmp") return;
  // In a project's folder only its chats/ matters (logs.json and the rest are written all the time).
  if (!name.empty() && folder.parent_path() == root_ / "tmp" && name != "chats") return;
  listAgain();
}

void GeminiSource::read(Chat& chat) { chat.read(folder_); }

// Rebuilds the map from a project's folder name to its path. It is emptied first, so a missing or
// unreadable projects.json leaves no stale paths, and rows then show the folder's name instead.
void GeminiSource::readProjects() {
  projectRoots_.clear();
  for (auto& [file, chat] : chats_) chat.forgetRow();  // their folders come from it
  const auto text = readSmallFile(root_ / "projects.json", 4u << 20);
  if (!text) return;
  JsonLineParser parser;
  parser.parse(*text, [&](const JsonValue& root) {
    simdjson::dom::object projects;
    const auto value = member(root, "projects");
    if (!value || value->get_object().get(projects) != simdjson::SUCCESS) return;
    for (const auto field : projects) {
      std::string_view slug;
      if (field.value.get_string().get(slug) == simdjson::SUCCESS && !slug.empty()) {
        // The file maps path to short name; it is turned round here because the listing starts
        // from the folder names under `tmp`.
        projectRoots_[std::string(slug)] = std::string(field.key);
      }
    }
  });
}

void GeminiSource::list() {
  problem_.clear();
  readProjects();
  const std::filesystem::path tmp = root_ / "tmp";
  std::error_code error;
  std::filesystem::directory_iterator projects(tmp, error);
  // A `tmp` that does not exist is no problem, as there are just no chats yet; one that exists but
  // cannot be opened is reported.
  if (error && isRealFolder(tmp)) {
    problem_ = cannotRead("Gemini CLI's", tmp);
  }
  std::set<std::filesystem::path> folders, seen;
  for (std::filesystem::directory_iterator end; !error && projects != end; projects.increment(error)) {
    if (!isRealFolder(projects->path())) continue;
    folders.insert(projects->path());
    const std::filesystem::path chats = projects->path() / "chats";
    if (!isRealFolder(chats)) continue;
    folders.insert(chats);
    std::error_code inner;
    for (std::filesystem::directory_iterator files(chats, inner), last; !inner && files != last; files.increment(inner)) {
      if (!isChatName(files->path().filename().native())) continue;
      if (!isRealFile(files->path())) continue;
      seen.insert(files->path());
      // Chats already known keep their facts and place in the file; only a new one is read here,
      // and changed ones are left to update().
      auto [found, added] = chats_.try_emplace(files->path());
      if (added) {
        found->second.file = files->path();
        found->second.project = projects->path().filename().native();
        read(found->second);
      }
    }
  }
  std::erase_if(chats_, [&](const auto& item) { return !seen.count(item.first); });
  folders_ = std::move(folders);
}

// Returns whether rows may have changed. The scan is dealt with before any file is read, because
// the test for a resumed session needs `changed_` and the facts from before this change.
bool GeminiSource::update(bool everything) {
  // The processes are looked for again when the sessions listed change, and when a session that no
  // process was found for is written (a CLI that resumed it), at most once a second for those. Each
  // process found is followed with a pidfd (processEnded); a new one in a project writes a new
  // session or resumes one.
  bool changed = listingDue(everything) || !changed_.empty();
  bool resumed = false;
  // Without a scan there is nothing to compare: the next query makes one anyway.
  if (scan_ && scan_->anySeen && !changed_.empty()) {
    const std::set<std::filesystem::path> alive = aliveNow(*scan_, foundation::distantPast);
    for (const auto& file : changed_) resumed = resumed || !alive.count(file);
  }
  const double now = monotonicSeconds();
  if (listingDue(everything) || (scan_ && !scan_->anySeen && !changed_.empty())) {
    scan_.reset();
  } else if (resumed || (rescanAt_ && now >= *rescanAt_)) {
    // With a last scan at 10.0, a write at 10.4 to a chat without a process sets `rescanAt_` to
    // 11.0, and the first update from then on drops the scan. `changed` is set because a new scan
    // can alter rows though no file did.
    if (now - lastScanAt_ >= speculativeScanSeconds) {
      scan_.reset();
      rescanAt_.reset();
      changed = true;
    } else if (!rescanAt_) {
      rescanAt_ = lastScanAt_ + speculativeScanSeconds;
    }
  }
  if (listingDue(everything)) {
    startListing();
    list();
    if (everything) {
      repositories_.forget();
      for (auto& [file, chat] : chats_) read(chat);
    }
  }
  for (const auto& file : changed_) {
    // Looked up again, as the listing above may have removed a chat that was marked.
    if (const auto found = chats_.find(file); found != chats_.end()) read(found->second);
  }
  changed_.clear();
  return changed;
}

bool GeminiSource::hasSession(const std::string& id) const {
  return std::any_of(chats_.begin(), chats_.end(), [&](const auto& item) { return item.second.facts.sessionId == id; });
}

// Fills the cache on first use and returns it until update() drops it. With no chats it stays
// empty and /proc is not read.
GeminiSource::ProcessScan GeminiSource::scan() const {
  if (scan_) return *scan_;
  ProcessScan& scan = scan_.emplace();
  if (chats_.empty()) return scan;
  lastScanAt_ = monotonicSeconds();
  rescanAt_.reset();
  const std::vector<pid_t> pids = runningPids(procRoot_);
  // Processes can be told apart where /proc lists any (it lists this one when it is usable at all).
  scan.anySeen = !pids.empty();
  timespec clock{};
  ::clock_gettime(CLOCK_MONOTONIC, &clock);
  const double now = static_cast<double>(clock.tv_sec) + static_cast<double>(clock.tv_nsec) * 1e-9;
  // Only pids listed now are carried over, so one found gone is forgotten, and a later process
  // with the same number is examined afresh.
  std::map<pid_t, Looked> still;
  for (const pid_t pid : pids) {
    auto known = looked_.find(pid);
    Looked looked = known != looked_.end() ? known->second : Looked{false, {}, now};
    // Gemini's processes are not examined again. Another one first seen at 100 is looked at again
    // at 103, but not at 106, which spares reading the arguments of every long-running process on
    // each scan.
    if (known == looked_.end() || (!looked.gemini && now - looked.firstSeen < lookAgainSeconds)) {
      // The arguments first: the working folder is read only for Gemini's processes.
      const auto arguments = processArguments(pid, procRoot_, 3);
      const auto cwd = arguments && isGeminiProcess(*arguments) ? processFolder(pid, procRoot_) : std::nullopt;
      looked.gemini = cwd.has_value();
      if (cwd) looked.cwd = *cwd;
    }
    // One that ended and waits to be reaped is still listed, and its cwd no longer reads.
    if (looked.gemini && isProcessAlive(pid)) scan.byFolder[looked.cwd].push_back(pid);
    still.emplace(pid, std::move(looked));
  }
  looked_ = std::move(still);
  return scan;
}

// Picks the chats taken to be open. Where processes can be seen, a project's root must be known
// and be some process's working folder; otherwise a chat counts as open while its last write lies
// within the quiet window.
std::set<std::filesystem::path> GeminiSource::aliveNow(const ProcessScan& processes, foundation::Date now) const {
  std::set<std::filesystem::path> alive;
  std::map<std::string, std::vector<const Chat*>> byProject;
  for (const auto& [file, chat] : chats_) {
    if (chat.facts.subagent || chat.facts.sessionId.empty()) continue;
    byProject[chat.project].push_back(&chat);
  }
  for (auto& [project, chats] : byProject) {
    const auto rootOf = projectRoots_.find(project);
    const auto running = rootOf == projectRoots_.end() ? processes.byFolder.end() : processes.byFolder.find(rootOf->second);
    if (processes.anySeen) {
      if (running == processes.byFolder.end()) continue;
      // Each process writes the session it has open: the most recently written ones.
      std::sort(chats.begin(), chats.end(), [](const Chat* a, const Chat* b) { return a->updatedAt() > b->updatedAt(); });
      // Two processes in a project whose chats were written at 30, 20 and 10 make the first two
      // alive. With more processes than chats, all of that project's chats are.
      for (std::size_t i = 0; i < std::min(chats.size(), running->second.size()); ++i) alive.insert(chats[i]->file);
      continue;
    }
    for (const Chat* chat : chats) {
      if (now - chat->updatedAt() <= geminiQuietWindowSeconds) alive.insert(chat->file);
    }
  }
  return alive;
}

Liveness GeminiSource::liveness(const std::string& id, ProcessLiveness&) const {
  const ProcessScan processes = scan();
  if (!processes.anySeen) return Liveness::unknown;
  // The date passed does not matter: the quiet window is used only when no processes were seen,
  // and that case has returned above.
  for (const std::filesystem::path& file : aliveNow(processes, foundation::distantPast)) {
    if (chats_.at(file).facts.sessionId == id) return Liveness::alive;
  }
  return Liveness::dead;
}

std::vector<WidgetSnapshot::Session> GeminiSource::rows(ProcessLiveness&, foundation::Date now) const {
  std::vector<WidgetSnapshot::Session> rows;
  if (chats_.empty()) return rows;
  const std::set<std::filesystem::path> alive = aliveNow(scan(), now);
  std::set<std::string> ids;
  for (const auto& [file, chat] : chats_) {
    const gemini::ChatFacts& facts = chat.facts;
    // Subagents' logs and logs without a session id give no row, and an id found in two files
    // gives one, from the first file met.
    if (facts.subagent || facts.sessionId.empty() || !ids.insert(facts.sessionId).second) continue;
    const bool living = alive.count(file) > 0;
    // The row kept is asked for by liveness too, since the same facts give another status once the
    // process has ended.
    if (const auto* kept = chat.keptRow(living)) {
      rows.push_back(*kept);
      continue;
    }
    const Judged judged = judge(facts);
    AgentRowFacts row;
    row.id = facts.sessionId;
    row.titles = {facts.summary, judged.topicTitle, judged.firstPrompt};
    if (const auto rootOf = projectRoots_.find(chat.project); rootOf != projectRoots_.end()) {
      row.cwd = rootOf->second;
    } else {
      row.cwd = chat.project;  // its short id is the folder's name
    }
    row.updatedAt = chat.updatedAt();
    // The judged status holds only while a process is there: a question left open by a CLI that
    // ended shows as closed, and its text is left out.
    row.status = living ? judged.status : SessionStatus::closed;
    if (row.status == SessionStatus::needsInput) row.question = judged.question;
    row.activities = judged.activities;
    row.done = judged.done;
    row.total = judged.total;
    rows.push_back(chat.keepRow(living, agentRow(row, agent(), repositories_)));
  }
  return rows;
}

std::vector<pid_t> GeminiSource::processes() const {
  std::vector<pid_t> pids;
  for (const auto& [folder, found] : scan().byFolder) pids.insert(pids.end(), found.begin(), found.end());
  return pids;
}

// The next moment at which rows may differ without any file changing: a chat's quiet window
// running out, or a scan that was put off. Windows already over are skipped.
std::optional<foundation::Date> GeminiSource::changesAt(foundation::Date now) const {
  std::optional<foundation::Date> earliest;
  for (const auto& [file, chat] : chats_) {
    const foundation::Date closes{chat.updatedAt().secondsSinceReferenceDate + geminiQuietWindowSeconds};
    if (closes > now && (!earliest || closes < *earliest)) earliest = closes;
  }
  if (rescanAt_) {
    // `rescanAt_` is on the monotonic clock, so the time left is added to `now`: 11.0 seen at 10.4
    // gives 0.6 seconds from now, and one overdue gives `now` itself.
    const foundation::Date look{now.secondsSinceReferenceDate + std::max(0.0, *rescanAt_ - monotonicSeconds())};
    if (!earliest || look < *earliest) earliest = look;
  }
  return earliest;
}

std::uint64_t GeminiSource::bytesRead() const { return bytesReadOf(chats_); }

}  // namespace brellan::companion
