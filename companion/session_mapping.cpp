#include "companion/session_mapping.h"

#include <map>
#include <string_view>
#include <vector>

#include "companion/untrusted_text.h"

namespace brellan::companion {
namespace {

constexpr std::string_view askUser = "ask_user";
constexpr std::string_view exitPlanMode = "exit_plan_mode";
constexpr std::size_t maxRepoCharacters = 200;

bool waitsForUser(const OpenCall& call) {
  return !call.answered && (call.toolName == askUser || call.toolName == exitPlanMode);
}

// The open call opened last among those that say what they do.
const OpenCall* latestWithActivity(const std::map<std::string, OpenCall>& calls) {
  const OpenCall* latest = nullptr;
  for (const auto& [id, call] : calls) {
    if (!call.activity.empty() && (latest == nullptr || call.order > latest->order)) latest = &call;
  }
  return latest;
}

// What a working session does, from the first source that tells: the running tool call (its
// description, else the model's summary of it), an open permission's intention, the to-do in
// progress, the turn's report_intent (old logs); else "Working".
std::string activityOf(const SessionSources& sources) {
  const SessionFacts& log = sources.log;
  std::vector<const std::string*> candidates;
  if (const OpenCall* call = latestWithActivity(log.openTools)) candidates.push_back(&call->activity);
  if (const OpenCall* permission = latestWithActivity(log.openPermissions)) candidates.push_back(&permission->activity);
  candidates.push_back(&sources.todos.inProgressTitle);
  if (log.currentIntent) candidates.push_back(&*log.currentIntent);
  for (const std::string* candidate : candidates) {
    std::string activity = cleanText(*candidate, maxActivityCharacters);
    if (!activity.empty()) return activity;
  }
  return "Working";
}

// The last part of a "owner/name" or of a folder path, trailing slashes ignored.
std::string lastPathPart(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  const auto slash = text.rfind('/');
  return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

std::string repoOf(const SessionSources& sources) {
  const SessionFacts& log = sources.log;
  const WorkspaceFacts& workspace = sources.workspace;
  // A log with no event yet has no context at all.
  const bool preferWorkspace = sources.logSkippedMiddle || !log.started;
  const auto pick = [&](const std::string& fromLog, const std::string& fromWorkspace) -> const std::string& {
    if (preferWorkspace && !fromWorkspace.empty()) return fromWorkspace;
    return fromLog;
  };
  for (const std::string* candidate : {&pick(log.repository, workspace.repository), &pick(log.gitRoot, workspace.gitRoot),
                                       &pick(log.cwd, workspace.cwd)}) {
    std::string part = cleanText(lastPathPart(*candidate), maxRepoCharacters);
    if (!part.empty()) return part;
  }
  return {};
}

std::string titleOf(const std::string& id, const SessionSources& sources) {
  for (const std::string* candidate : {&sources.workspace.name, &sources.workspace.summary}) {
    std::string title = cleanText(*candidate, maxTitleCharacters);
    if (!title.empty()) return title;
  }
  if (sources.log.firstPrompt) {
    std::string title = cleanText(*sources.log.firstPrompt, maxTitleCharacters);
    if (!title.empty()) return title;
  }
  // A CLI opened on a new session has written no event yet.
  if (!sources.log.started) return "New session";
  return "Session " + cleanText(std::string_view(id).substr(0, 8), 8);
}

// The question of the call opened last among those that wait for the user, if any waits.
const OpenCall* waitingCall(const SessionFacts& log, bool& isPermission) {
  // Stays null when nothing waits, and isPermission then keeps the caller's value. Permissions and
  // tools are compared by the same `order`, and on a tie the permission stays.
  const OpenCall* latest = nullptr;
  for (const auto& [id, call] : log.openPermissions) {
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
    // The fixed words take 6 + 1 characters off the limit, so that the whole question still fits
    // in maxQuestionCharacters.
    return std::string(before) + cleanText(call.text, maxQuestionCharacters - before.size() - after.size()) +
           std::string(after);
  }
  if (call.toolName == exitPlanMode) return "Approve the plan?";
  std::string question = cleanText(call.text, maxQuestionCharacters);
  // The status remains "needsInput" even so; only the question is absent.
  if (question.empty()) return std::nullopt;
  return question;
}

}  // namespace

WidgetSnapshot::Session describeSession(const std::string& id, const SessionSources& sources) {
  const SessionFacts& log = sources.log;
  WidgetSnapshot::Session session;
  session.id = id;
  session.title = titleOf(id, sources);
  session.repo = repoOf(sources);
  bool isPermission = false;
  const OpenCall* waiting = waitingCall(log, isPermission);
  if (!sources.alive) {
    session.status = statusClosed;
  } else if (sources.openBeforePrompt) {
    session.status = statusIdle;
  } else if (waiting != nullptr) {
    session.status = statusNeedsInput;
    session.question = questionOf(*waiting, isPermission);
  } else if (log.lastTurnBegin > log.lastTurnEnd || !log.openTools.empty()) {
    session.status = statusWorking;
  } else {
    session.status = statusIdle;
  }
  session.activity = activityOf(sources);
  session.done = sources.todos.done;
  session.total = sources.todos.total;
  session.updatedAt = log.lastTimestamp.value_or(sources.folderTime.value_or(foundation::distantPast));
  return session;
}

}  // namespace brellan::companion
