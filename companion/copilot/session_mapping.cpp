/*
 * Builds one session's row from its event log, workspace file, to-do counts and liveness flags.
 * describeSession has a helper for each of title, repo and activity, which takes the first source
 * that still has text after cleaning and otherwise falls back to a default or to nothing. The
 * status is picked in describeSession itself by a chain of tests whose order matters. One Sources
 * object goes through all of this, so that a field's origin is noted in the same branch that chose
 * its value.
 */
#include "companion/copilot/session_mapping.h"

#include <map>
#include <string_view>
#include <vector>

#include "companion/core/untrusted_text.h"

namespace brellan::companion {
namespace {

constexpr std::string_view askUser = "ask_user";
constexpr std::string_view exitPlanMode = "exit_plan_mode";
constexpr std::size_t maxRepoCharacters = 200;
constexpr const char* logFile = "events.jsonl";

// Notes where each field came from, when asked to.
class Sources {
 public:
  explicit Sources(std::vector<FieldSource>* out) : out_(out) {}
  void note(const char* field, std::string file, std::uint64_t place, std::string detail) const {
    if (out_ != nullptr) out_->push_back(FieldSource{field, std::move(file), place, std::move(detail)});
  }

 private:
  std::vector<FieldSource>* out_;
};

bool waitsForUser(const OpenCall& call) {
  // Being in the map of open calls is not enough: an ask_user already answered no longer waits,
  // though latestOpen still counts it as a running tool.
  return !call.answered && (call.toolName == askUser || call.toolName == exitPlanMode);
}

// The open call opened last among those that say what they do.
const OpenCall* latestWithActivity(const std::map<std::string, OpenCall>& calls) {
  const OpenCall* latest = nullptr;
  for (const auto& [id, call] : calls) {
    // The map is sorted by id, not by time of opening, so all entries are compared by order. The
    // result points into the map and is valid only as long as the sources are.
    if (!call.activity.empty() && (latest == nullptr || call.order > latest->order)) latest = &call;
  }
  return latest;
}

// What a working session does, from the first source that tells: the running tool call (its
// description, else the model's summary of it), an open permission's intention, the to-do in
// progress, the turn's report_intent (old logs); else "Working".
std::string activityOf(const SessionSources& sources, const Sources& why) {
  const SessionFacts& log = sources.log;
  struct Candidate {
    const std::string* text;
    const char* file;
    std::uint64_t place;
    const char* detail;
  };
  // The order of the push_back calls is the order of precedence. Candidates hold pointers into the
  // sources, so no text is copied until one is cleaned.
  std::vector<Candidate> candidates;
  if (const OpenCall* call = latestWithActivity(log.openTools)) {
    candidates.push_back({&call->activity, logFile, call->place,
                          "the running tool call's arguments.description, else its intentionSummary"});
  }
  if (const OpenCall* permission = latestWithActivity(log.openPermissions)) {
    candidates.push_back({&permission->activity, logFile, permission->place, "the open permission's intention"});
  }
  candidates.push_back({&sources.todos.inProgressTitle, "session.db", 0, "the title of the todos row in_progress"});
  if (log.currentIntent) {
    candidates.push_back({&*log.currentIntent, logFile, log.places.intent, "report_intent of the current turn"});
  }
  for (const Candidate& candidate : candidates) {
    // Emptiness is tested after cleaning, so a source whose text cleans to nothing gives way to
    // the next one. This also covers the to-do title, which is pushed even when empty.
    std::string activity = cleanText(*candidate.text, maxActivityCharacters);
    if (!activity.empty()) {
      why.note("activity", candidate.file, candidate.place, candidate.detail);
      return activity;
    }
  }
  why.note("activity", "", 0, "nothing tells: the default");
  return "Working";
}

// The last part of a "owner/name" or of a folder path, trailing slashes ignored.
std::string lastPathPart(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  // For "/home/me/app/" the loop leaves "/home/me/app" and the result is "app". A text of slashes
  // alone ends up empty, which repoOf skips.
  const auto slash = text.rfind('/');
  return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

std::string repoOf(const SessionSources& sources, const Sources& why) {
  const SessionFacts& log = sources.log;
  const WorkspaceFacts& workspace = sources.workspace;
  // A log with no event yet has no context at all.
  const bool preferWorkspace = sources.logSkippedMiddle || !log.started;
  struct Candidate {
    const std::string& fromLog;
    std::uint64_t place;
    const char* logKey;
    const std::string& fromWorkspace;
    const char* workspaceKey;
  };
  const Candidate candidates[] = {
      {log.repository, log.places.repository, "context.repository", workspace.repository, "repository"},
      {log.gitRoot, log.places.gitRoot, "context.gitRoot", workspace.gitRoot, "git_root"},
      {log.cwd, log.places.cwd, "context.cwd", workspace.cwd, "cwd"},
  };
  for (const Candidate& candidate : candidates) {
    // Decided for each key on its own: even when the workspace file is preferred, a key it leaves
    // empty is read from the log. When it is not preferred, only the log's value is tried.
    const bool workspaceFirst = preferWorkspace && !candidate.fromWorkspace.empty();
    std::string part =
        cleanText(lastPathPart(workspaceFirst ? candidate.fromWorkspace : candidate.fromLog), maxRepoCharacters);
    if (part.empty()) continue;
    if (workspaceFirst) {
      why.note("repo", "workspace.yaml", 0, candidate.workspaceKey);
    } else {
      why.note("repo", logFile, candidate.place, candidate.logKey);
    }
    return part;
  }
  why.note("repo", "", 0, "no context names one");
  return {};
}

std::string titleOf(const std::string& id, const SessionSources& sources, const Sources& why) {
  // The workspace's name goes before its summary, and both go before the first prompt in the log.
  for (const auto& [candidate, key] : {std::pair{&sources.workspace.name, "name"}, {&sources.workspace.summary, "summary"}}) {
    std::string title = cleanText(*candidate, maxTitleCharacters);
    if (!title.empty()) {
      why.note("title", "workspace.yaml", 0, key);
      return title;
    }
  }
  if (sources.log.firstPrompt) {
    std::string title = cleanText(*sources.log.firstPrompt, maxTitleCharacters);
    if (!title.empty()) {
      why.note("title", logFile, sources.log.places.firstPrompt, "the first user.message content");
      return title;
    }
  }
  // A CLI opened on a new session has written no event yet.
  if (!sources.log.started) {
    why.note("title", "", 0, "no event yet: a new session");
    return "New session";
  }
  why.note("title", "", 0, "nothing names it: the folder's name");
  // An id of "0123456789ab" gives "Session 01234567"; a shorter id is used whole.
  return "Session " + cleanText(std::string_view(id).substr(0, 8), 8);
}

// The question of the call opened last among those that wait for the user, if any waits.
const OpenCall* waitingCall(const SessionFacts& log, bool& isPermission) {
  const OpenCall* latest = nullptr;
  for (const auto& [id, call] : log.openPermissions) {
    // Permissions and tool calls compete on the same order scale. With a permission at order 5 and
    // an unanswered ask_user at 7, the second loop replaces the permission and turns the flag back
    // to false. The flag is written only when a call is chosen, so the caller has to initialise
    // it.
    if (latest == nullptr || call.order > latest->order) {
      latest = &call;
      isPermission = true;
    }
  }
  for (const auto& [id, call] : log.openTools) {
    if (waitsForUser(call) && (latest == nullptr || call.order > latest->order)) {
      latest = &call;
      isPermission = false;
    }
  }
  return latest;
}

std::optional<std::string> questionOf(const OpenCall& call, bool isPermission) {
  if (isPermission) {
    constexpr std::string_view before = "Allow ", after = "?";
    // The 7 characters of "Allow " and "?" are taken off the limit beforehand, so the finished
    // question still keeps within maxQuestionCharacters.
    return std::string(before) + cleanText(call.text, maxQuestionCharacters - before.size() - after.size()) +
           std::string(after);
  }
  if (call.toolName == exitPlanMode) return "Approve the plan?";
  std::string question = cleanText(call.text, maxQuestionCharacters);
  // The row then has no question, but its status is still needsInput, since that rests on the open
  // call and not on its text.
  if (question.empty()) return std::nullopt;
  return question;
}

// The open tool call started last, if any.
const OpenCall* latestOpen(const std::map<std::string, OpenCall>& calls) {
  const OpenCall* latest = nullptr;
  for (const auto& [id, call] : calls) {
    if (latest == nullptr || call.order > latest->order) latest = &call;
  }
  return latest;
}

}  // namespace

WidgetSnapshot::Session describeSession(const std::string& id, const SessionSources& sources,
                                        std::vector<FieldSource>* explanation) {
  const Sources why(explanation);
  const SessionFacts& log = sources.log;
  WidgetSnapshot::Session session;
  session.id = id;
  session.title = titleOf(id, sources, why);
  session.repo = repoOf(sources, why);
  bool isPermission = false;
  const OpenCall* waiting = waitingCall(log, isPermission);
  // Liveness is tested first because a killed process can leave open calls and an unfinished turn
  // in its log, which the later tests would take for a session waiting or at work.
  if (!sources.alive) {
    session.status = SessionStatus::closed;
    why.note("status", "", 0, "no process that has it open runs");
  } else if (sources.openBeforePrompt) {
    session.status = SessionStatus::idle;
    why.note("status", "open-sessions-state.json", 0, "open in a CLI that has run no turn there yet");
  } else if (waiting != nullptr) {
    // This comes before the turn test: a call can wait for the user while its turn is still
    // unfinished, and the row would then say working.
    session.status = SessionStatus::needsInput;
    session.question = questionOf(*waiting, isPermission);
    const char* detail = isPermission ? "permission.requested without its permission.completed"
                                      : "tool.execution_start of ask_user or exit_plan_mode, not answered";
    why.note("status", logFile, waiting->place, detail);
    why.note("question", logFile, waiting->place, detail);
  } else if (log.lastTurnBegin > log.lastTurnEnd) {
    // The comparison is strict, so equal values, as when neither has been seen, don't count as a
    // running turn.
    session.status = SessionStatus::working;
    why.note("status", logFile, log.places.turnBegin, "a user.message or assistant.turn_start not ended since");
  } else if (const OpenCall* open = latestOpen(log.openTools)) {
    // Reached when no turn is running by the log but a tool call is still open, which is enough to
    // count as work.
    session.status = SessionStatus::working;
    why.note("status", logFile, open->place, "a tool call not completed");
  } else {
    session.status = SessionStatus::idle;
    // A place is a byte offset plus one, so even an event at the very start of the log has place
    // 1, and 0 can stand for no turn end seen.
    why.note("status", log.places.turnEnd != 0 ? logFile : "", log.places.turnEnd,
             log.places.turnEnd != 0 ? "the last turn ended" : "no turn yet");
  }
  // Worked out whatever the status is, so an idle or closed row carries an activity too.
  session.activity = activityOf(sources, why);
  session.done = sources.todos.done;
  session.total = sources.todos.total;
  why.note("done", "session.db", 0, "todos rows with status done (0 without a readable table)");
  why.note("total", "session.db", 0, "todos rows (0 without a readable table)");
  if (log.lastTimestamp) {
    session.updatedAt = *log.lastTimestamp;
    why.note("updatedAt", logFile, log.places.timestamp, "the last event's timestamp");
  } else {
    // Without an event the folder's time stands in, and without that a fixed date in the distant
    // past, so updatedAt is set on every path.
    session.updatedAt = sources.folderTime.value_or(foundation::distantPast);
    why.note("updatedAt", sources.folderTime ? "inuse.*.lock" : "", 0,
             sources.folderTime ? "the newest lock file's time" : "nothing dates it");
  }
  return session;
}

}  // namespace brellan::companion
