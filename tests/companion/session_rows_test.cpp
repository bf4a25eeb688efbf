// Each rule that turns a session folder into a row of the snapshot, through the real files: the
// fixture writes a Copilot folder, CopilotFolder reads it.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "companion/copilot/copilot_folder.h"
#include "companion/core/iso_timestamp.h"
#include "companion/copilot/open_sessions.h"
#include "model/snapshot_json.h"
#include "tests/companion/copilot_fixture.h"

namespace brellan::companion {
namespace {

using namespace fixture;
using json = nlohmann::json;
using Session = WidgetSnapshot::Session;

// The first eight characters matter: a row without any title is called "Session 0123abcd".
constexpr const char* sessionID = "0123abcd-0000-4000-8000-000000000001";

// Each call builds a new CopilotFolder, so nothing read earlier is reused. The order is needed:
// rescan() finds the folders, loadDetails() reads their content, and describe() makes the rows
// from what those two left.
std::vector<Session> rowsOf(const CopilotHome& home) {
  CopilotFolder folder(home.home());
  folder.rescan();
  folder.loadDetails(folder.folderIDs());
  return folder.describe();
}

// Reads the whole Copilot folder again on each call, so two calls around a change show the row
// before and after it. Empty when the folder makes no row.
std::optional<Session> rowOf(const CopilotHome& home, const std::string& id = sessionID) {
  for (const Session& row : rowsOf(home)) {
    if (row.id == id) return row;
  }
  return std::nullopt;
}

// One log and the row it must give. The name becomes part of the test's name, so it holds only
// letters and digits and is not repeated within a table.
struct StatusCase {
  const char* name;
  std::vector<std::string> lines;  // after the session.start line
  const char* status;
  std::optional<std::string> question;
  const char* activity = "Working";
};
void PrintTo(const StatusCase& row, std::ostream* out) { *out << row.name; }

// The permission that many cases share: the question comes from fullCommandText ("Allow npm
// test?") and the activity from intention ("Run the tests").
const json shell{{"kind", "shell"}, {"fullCommandText", "npm test"}, {"intention", "Run the tests"}};

// The same line as another program may write it: "agentId" null (the main agent's), or ended by CRLF.
std::string withNullAgent(const std::string& line) {
  // parse() skips the line's newline and dump() writes none, so it is added again; without it the
  // next event would join this line.
  json event = json::parse(line);
  event["agentId"] = nullptr;
  return event.dump() + "\n";
}
// The line must end with a newline, because its last character is cut whatever it is.
std::string endedByCRLF(std::string line) { return line.substr(0, line.size() - 1) + "\r\n"; }

// A prompt or a turn start opens the turn; a turn end, an abort, a completed task or an error
// closes it, though a tool call still open after a turn end keeps the session working. A
// permission or question without its completion goes before both and gives needsInput. With
// several waiting, the latest asks: ask_user c1 followed by permission p1 gives "Allow npm test?",
// not "First?". A resume drops the waiting c1 but leaves the turn open, so the row is working.
const StatusCase statusCases[] = {
    {"FreshSessionIsIdle", {}, "idle", std::nullopt},
    {"PromptWithoutTurnEndIsWorking", {userMessage("go")}, "working", std::nullopt},
    {"TurnStartWithoutEndIsWorking", {userMessage("go"), turnStart(), turnEnd(), turnStart()}, "working", std::nullopt},
    {"EndedTurnIsIdle", {userMessage("go"), turnStart(), turnEnd()}, "idle", std::nullopt},
    {"AbortEndsTheTurn", {userMessage("go"), turnStart(), eventLine("abort", {{"reason", "user"}}, defaultTimestamp)}, "idle", std::nullopt},
    {"TaskCompleteEndsTheTurn", {userMessage("go"), eventLine("session.task_complete", json::object(), defaultTimestamp)}, "idle", std::nullopt},
    {"ErrorEndsTheTurn", {userMessage("go"), eventLine("session.error", {{"message", "x"}}, defaultTimestamp)}, "idle", std::nullopt},
    {"OpenToolCallAfterTurnEndIsWorking", {userMessage("go"), toolStart("c1", "bash", {{"command", "make"}}), turnEnd()}, "working", std::nullopt},
    {"OpenPermissionNeedsInput", {userMessage("go"), turnStart(), permissionRequested("p1", shell)}, "needsInput", "Allow npm test?", "Run the tests"},
    {"PermissionOfAFile", {userMessage("go"), permissionRequested("p1", {{"kind", "write"}, {"fileName", "src/a.ts"}})}, "needsInput", "Allow src/a.ts?"},
    {"PermissionOfAPath", {userMessage("go"), permissionRequested("p1", {{"kind", "read"}, {"path", "/etc/hosts"}})}, "needsInput", "Allow /etc/hosts?"},
    {"PermissionOfAURL", {userMessage("go"), permissionRequested("p1", {{"kind", "url"}, {"url", "https://example.com/x"}})}, "needsInput", "Allow https://example.com/x?"},
    {"PermissionOfATool", {userMessage("go"), permissionRequested("p1", {{"kind", "mcp"}, {"toolName", "create_issue"}})}, "needsInput", "Allow create_issue?"},
    {"PermissionResolvedByHookDoesNotWait", {userMessage("go"), permissionRequested("p1", shell, true)}, "working", std::nullopt},
    {"CompletedPermissionDoesNotWait", {userMessage("go"), permissionRequested("p1", shell), permissionCompleted("p1"), turnEnd()}, "idle", std::nullopt},
    {"OpenAskUserNeedsInput", {userMessage("go"), toolStart("c1", "ask_user", {{"question", "Which  branch?"}})}, "needsInput", "Which branch?"},
    {"AnsweredAskUserDoesNotWait", {userMessage("go"), toolStart("c1", "ask_user", {{"question", "Which?"}}), toolComplete("c1"), turnEnd()}, "idle", std::nullopt},
    {"OpenPlanNeedsInput", {userMessage("go"), toolStart("c1", "exit_plan_mode", {{"summary", "Plan"}})}, "needsInput", "Approve the plan?"},
    {"LatestWaitingCallAsks", {userMessage("go"), toolStart("c1", "ask_user", {{"question", "First?"}}), permissionRequested("p1", shell)}, "needsInput", "Allow npm test?", "Run the tests"},
    {"IntentOfTheCurrentTurn", {userMessage("go"), toolStart("i1", "report_intent", {{"intent", "Running the tests"}}), toolComplete("i1")}, "working", std::nullopt, "Running the tests"},
    {"IntentOfAnEarlierTurnIsGone", {userMessage("go"), toolStart("i1", "report_intent", {{"intent", "Old"}}), toolComplete("i1"), turnEnd(), userMessage("again")}, "working", std::nullopt, "Working"},
    {"SubAgentEventsAreIgnored",
     {userMessage("go"), turnEnd(), eventLine("assistant.turn_start", {{"turnId", "s"}}, defaultTimestamp, "agent-1"),
      eventLine("permission.requested", {{"requestId", "p9"}, {"permissionRequest", shell}}, defaultTimestamp, "agent-1"),
      eventLine("tool.execution_start", {{"toolCallId", "c9"}, {"toolName", "report_intent"}, {"arguments", {{"intent", "Sub"}}}}, defaultTimestamp, "agent-1")},
     "idle", std::nullopt},
    {"ANullAgentIdIsTheMainAgent", {userMessage("go"), withNullAgent(permissionRequested("p1", shell))}, "needsInput", "Allow npm test?", "Run the tests"},
    {"ALineEndedByCRLFIsRead", {endedByCRLF(userMessage("go")), endedByCRLF(permissionRequested("p1", shell))}, "needsInput", "Allow npm test?", "Run the tests"},
    {"ResumeForgetsCallsOfTheEndedProcess",
     {userMessage("go"), toolStart("c1", "ask_user", {{"question", "Which?"}}), eventLine("session.resume", {{"context", {{"cwd", "/src"}}}}, defaultTimestamp)},
     "working", std::nullopt},
};

// Lines as Copilot CLI 1.0.102 writes them (recorded offline against a scripted model), cut to
// the keys that matter and a few that do not.
const json colourForm{{"type", "object"},
                      {"properties", {{"colour", {{"type", "string"}, {"description", "The colour"}}}}},
                      {"required", {"colour"}}};
// An assistant.message that announces tool calls, each pair being a call's id and the summary the
// model gave it. The ids must match those of later toolStart lines, since that is how a call
// without a description gets its text: {"c1", "Reading the parser"} serves the view call c1.
std::string answer(const std::string& callID, const std::vector<std::pair<std::string, std::string>>& intentions) {
  json requests = json::array();
  for (const auto& [id, summary] : intentions) {
    requests.push_back({{"toolCallId", id}, {"name", "bash"}, {"type", "function"}, {"intentionSummary", summary}});
  }
  return eventLine("assistant.message", {{"messageId", "m-" + callID}, {"content", ""}, {"toolRequests", requests}, {"turnId", "0"}},
                   defaultTimestamp);
}
// The user's answer, logged before the call's completion. It ends the waiting but not the call, so
// a question answered this way is working and no longer needsInput.
std::string humanResponse(const std::string& callID, const std::string& kind) {
  return eventLine("human_response.recorded",
                   {{"requestId", "r-" + callID}, {"toolCallId", callID}, {"actor", "human_response"},
                    {"response", {{"responseKind", kind}, {"content", {{"colour", "blue"}}}}}},
                   defaultTimestamp);
}
const json slowTests{{"command", "sleep 6"}, {"description", "Run the slow tests"}};
// The same call seen from its permission, tied to it by toolCallId c1. The question takes the
// command, "Allow sleep 6?", while the activity stays "Run the slow tests".
const json shellOfSlowTests{{"kind", "shell"}, {"toolCallId", "c1"}, {"fullCommandText", "sleep 6"}, {"intention", "Run the slow tests"}};

// A form's question is its message, else its title, else the description of its first field, "The
// colour" before "The size". The activity is that of the latest open call that has words for it:
// with c1 and c2 described and c3 a bare view, c2 gives "Run the slow tests". Such a call goes
// before an earlier report_intent. An abort leaves no call open, and unknown event types or tool
// requests of a wrong type change nothing.
const StatusCase currentCLICases[] = {
    {"AskUserFormAsksItsMessage",
     {userMessage("go"), turnStart(), toolStart("c1", "ask_user", {{"message", "Which colour should the button be?"}, {"requestedSchema", colourForm}})},
     "needsInput", "Which colour should the button be?"},
    {"AskUserFormWithoutMessageAsksItsTitle",
     {userMessage("go"), toolStart("c1", "ask_user", {{"requestedSchema", {{"title", "Pick a colour"}, {"properties", {{"colour", {{"description", "The colour"}}}}}}}})},
     "needsInput", "Pick a colour"},
    {"AskUserFormWithoutTitleAsksItsFirstFieldsDescription",
     {userMessage("go"),
      toolStart("c1", "ask_user",
                {{"requestedSchema", {{"type", "object"}, {"properties", {{"colour", {{"type", "string"}, {"description", "The colour"}}}, {"size", {{"description", "The size"}}}}}}}})},
     "needsInput", "The colour"},
    {"AskUserMessageBeforeAnOlderQuestion",
     {userMessage("go"), toolStart("c1", "ask_user", {{"question", "Old?"}, {"message", "New?"}})}, "needsInput", "New?"},
    {"AnsweredQuestionIsWorkingUntilTheCallCompletes",
     {userMessage("go"), toolStart("c1", "ask_user", {{"message", "Which?"}, {"requestedSchema", colourForm}}), humanResponse("c1", "ask_user")},
     "working", std::nullopt},
    {"ApprovedPlanIsWorkingUntilTheCallCompletes",
     {userMessage("go"), toolStart("c1", "exit_plan_mode", {{"summary", "Plan"}}), humanResponse("c1", "exit_plan_mode")},
     "working", std::nullopt},
    {"RunningCallSaysWhatItDoes",
     {userMessage("go"), turnStart(), answer("c1", {{"c1", "Summary of it"}}), toolStart("c1", "bash", slowTests)},
     "working", std::nullopt, "Run the slow tests"},
    {"CallWithoutDescriptionTakesTheModelsSummary",
     {userMessage("go"), turnStart(), answer("c1", {{"c1", "Reading the parser"}}), toolStart("c1", "view", {{"path", "/src/a.ts"}})},
     "working", std::nullopt, "Reading the parser"},
    {"SummaryOfACompletedCallIsGone",
     {userMessage("go"), turnStart(), answer("c1", {{"c1", "Reading the parser"}}), toolStart("c1", "view", {{"path", "/a"}}), toolComplete("c1")},
     "working", std::nullopt},
    {"LatestOpenCallThatSaysWhatWins",
     {userMessage("go"), toolStart("c1", "bash", {{"description", "Start the server"}}), toolStart("c2", "bash", slowTests), toolStart("c3", "view", {{"path", "/a"}})},
     "working", std::nullopt, "Run the slow tests"},
    {"PermissionOfTheRunningCallSaysWhatItDoes",
     {userMessage("go"), toolStart("c1", "bash", slowTests), permissionRequested("p1", shellOfSlowTests)},
     "needsInput", "Allow sleep 6?", "Run the slow tests"},
    {"DescriptionBeforeAnOldIntent",
     {userMessage("go"), toolStart("i1", "report_intent", {{"intent", "Testing"}}), toolComplete("i1"), toolStart("c1", "bash", slowTests)},
     "working", std::nullopt, "Run the slow tests"},
    {"SeveralTurnPairsOfOnePromptWorkBetween",
     {userMessage("go"), turnStart(), toolStart("c1", "bash", slowTests), toolComplete("c1"), turnEnd(), turnStart()},
     "working", std::nullopt},
    {"LastTurnPairOfAPromptEnds",
     {userMessage("go"), turnStart(), toolStart("c1", "bash", slowTests), toolComplete("c1"), turnEnd(), turnStart(), turnEnd()},
     "idle", std::nullopt},
    {"InterruptAfterTurnEndLeavesNothingOpen",
     {userMessage("go"), turnStart(), toolStart("c1", "ask_user", {{"message", "Which?"}}), permissionRequested("p1", shell), turnEnd(),
      eventLine("abort", {{"reason", "user_abort"}}, defaultTimestamp)},
     "idle", std::nullopt},
    {"NewEventTypesChangeNothing",
     {userMessage("go"), eventLine("system.message", {{"role", "system"}, {"content", std::string(30000, 'x')}}, defaultTimestamp),
      turnStart(), eventLine("session.usage_record", {{"usage", {{"model", "gpt-4.1"}}}}, defaultTimestamp),
      eventLine("hook.start", {{"hookType", "postToolUse"}}, defaultTimestamp),
      eventLine("subagent.started", {{"agentName", "explore"}}, defaultTimestamp, "agent-1"),
      eventLine("session.mode_changed", {{"newMode", "plan"}}, defaultTimestamp),
      eventLine("assistant.message", {{"toolRequests", {1, "x", nullptr, {{"toolCallId", 5}}}}}, defaultTimestamp),
      turnEnd()},
     "idle", std::nullopt},
};

class StatusRule : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusRule, StatusQuestionAndActivityFollowTheLog) {
  const CopilotHome home;
  // The start line goes in front of each case, since a log that begins otherwise makes no session.
  std::vector<std::string> lines{sessionStart()};
  lines.insert(lines.end(), GetParam().lines.begin(), GetParam().lines.end());
  // session() without a second argument leaves the folder held by a live process; an unheld one
  // would be closed in every case, whatever the log.
  home.session(sessionID).writeLog(lines);
  const auto row = rowOf(home);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->status.keyword(), GetParam().status);
  EXPECT_EQ(row->question, GetParam().question);
  EXPECT_EQ(row->activity, GetParam().activity);
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusRule, ::testing::ValuesIn(statusCases),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(CurrentCLI, StatusRule, ::testing::ValuesIn(currentCLICases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Liveness, OnlyALiveLockHolderKeepsASessionOpen) {
  const CopilotHome home;
  // Both folders get this one log, which waits for a permission, so a difference in status can
  // only come from the lock.
  const std::vector<std::string> waiting{sessionStart(), userMessage("go"), permissionRequested("p1", shell)};
  home.session("no-lock", false).writeLog(waiting);

  const pid_t child = ::fork();
  if (child == 0) {
    ::pause();
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  // The false leaves out the usual lock, so the child added below is the only holder.
  const SessionFolder held = home.session("held-by-child", false);
  held.writeLog(waiting);
  held.addLock(child);

  const auto before = rowOf(home, "held-by-child");
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->status.keyword(), "needsInput");
  const auto unlocked = rowOf(home, "no-lock");
  ASSERT_TRUE(unlocked.has_value());
  EXPECT_EQ(unlocked->status.keyword(), "closed") << "whatever its log says";
  EXPECT_EQ(unlocked->question, std::nullopt);

  // Killed with SIGKILL, the process leaves its lock file behind: the pid decides, not the file.
  ::kill(child, SIGKILL);
  // WNOWAIT below waits for the death but leaves the child as a zombie, whose pid still answers
  // kill(pid, 0). A check by signal alone would call the session open here.
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);  // exited, not reaped
  const auto exited = rowOf(home, "held-by-child");
  ::waitpid(child, nullptr, 0);
  const auto reaped = rowOf(home, "held-by-child");
  ASSERT_TRUE(exited && reaped);
  EXPECT_EQ(exited->status.keyword(), "closed") << "an exited process that is not reaped yet is dead too";
  EXPECT_EQ(reaped->status.keyword(), "closed");
}

TEST(Liveness, ASessionResumedBeforeItsFirstPromptIsOpenWhileItsCLIRuns) {
  // After --continue or --resume the CLI takes no lock until the first prompt: the folder holds
  // only what the process before it wrote (here a turn cut short by a kill), and the list of open
  // sessions with the CLIs' own log files tells that it is open again.
  const CopilotHome home;
  const SessionFolder resumed = home.session(sessionID, false);
  // Under a lock this log would give needsInput, as in the test before. Here the permission
  // belongs to the process that died, so the open session must come out idle and without a
  // question.
  resumed.writeLog({sessionStart(), userMessage("go"), turnStart(), permissionRequested("p1", shell)});
  // A stand-in for the CLI's native program, named as it is.
  const auto program = home.home().parent_path() / "copilot";
  // A copy is needed, not a link: /proc/<pid>/exe names the file that was run, and through a link
  // that would be sleep.
  std::filesystem::copy_file("/bin/sleep", program);
  const pid_t cli = ::fork();
  if (cli == 0) {
    ::execl(program.c_str(), "copilot", "120", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(cli, 0);
  // Until the exec has happened, /proc/<pid>/exe still names the test program, and the session
  // would look closed. The wait lasts at most 500 times 10 ms, 5 seconds; a failed read gives an
  // empty name and another try.
  for (int i = 0; i < 500; ++i) {
    std::error_code error;
    if (std::filesystem::read_symlink("/proc/" + std::to_string(cli) + "/exe", error).filename() == "copilot") break;
    ::usleep(10000);
  }
  std::filesystem::create_directories(home.home() / "logs");
  // 2026-06-24T10:00:00Z in Unix milliseconds; a process that started later cannot have opened it.
  testing::writeFile(home.home() / "logs" / ("process-1782295200000-" + std::to_string(cli) + ".log"), "");
  // Started 100 seconds after the first, at 10:01:40, so it is too late for the session opened at
  // 10:00:01. Simply taking the newest process of the logs would land on the wrong one.
  testing::writeFile(home.home() / "logs" / "process-1782295300000-1.log", "");
  // A live process of another program under a pid a killed CLI had: its entry keeps nothing open.
  testing::writeFile(home.home() / "logs" / ("process-1782295400000-" + std::to_string(::getpid()) + ".log"), "");
  // This session was opened at 10:03:21, one second after the start named in the log that carries
  // the test's own pid, so that process counts as its holder. It lives but is not named copilot,
  // so the session is closed.
  const SessionFolder reused = home.session("reused-pid", false);
  reused.writeLog({sessionStart(), userMessage("go")});
  testing::writeFile(home.home() / "open-sessions-state.json",
                     json{{sessionID, {{"schemaVersion", 1}, {"openedAt", "2026-06-24T10:00:01.000Z"},
                                       {"refreshedAt", "2026-06-24T10:00:01.000Z"}, {"working", false}}},
                          {"reused-pid", {{"openedAt", "2026-06-24T10:03:21.000Z"}}}}
                         .dump());

  EXPECT_EQ(rowOf(home, "reused-pid")->status.keyword(), "closed");
  const auto open = rowOf(home);
  ::kill(cli, SIGKILL);
  ::waitpid(cli, nullptr, 0);
  // Nothing in the files has changed since the read before; only the process is gone.
  const auto killed = rowOf(home);
  ASSERT_TRUE(open && killed);
  EXPECT_EQ(open->status.keyword(), "idle") << "open in a CLI that has not run a turn there yet";
  EXPECT_EQ(open->question, std::nullopt);
  EXPECT_EQ(killed->status.keyword(), "closed") << "the entry a killed CLI leaves behind keeps nothing open";
}

TEST(OpenSessions, EachListedSessionIsHeldByTheCLIThatStartedLastBeforeItWasOpened) {
  // The name gives the start in Unix milliseconds and then the pid. 1798881457130 ms are
  // 1798881457.130 s, and taking off 978307200, the Unix time of 2001-01-01, gives the seconds
  // that Date counts.
  EXPECT_EQ(cliProcessOfLogName("process-1798881457130-11655.log"),
            (CliProcess{foundation::Date{1798881457.130 - 978307200}, 11655}));
  // A pid must be above 0, both numbers must be there, and the whole name must match, so an extra
  // part in front or behind is refused.
  for (const char* name : {"process-1-0.log", "process--5.log", "process-12.log", "process-1-2.log.old", "x-1-2.log", "process-a-2.log"}) {
    EXPECT_EQ(cliProcessOfLogName(name), std::nullopt) << name;
  }
  // Five entries go in and three come out: d has a number for its time and e is no object. A bad
  // entry costs only itself.
  const auto opened = parseOpenSessions(
      R"({"a":{"openedAt":"2026-06-24T10:00:05.000Z"},"b":{"openedAt":"2026-06-24T10:10:00.000Z"},)"
      R"("c":{"openedAt":"2026-06-24T09:00:00.000Z"},"d":{"openedAt":7},"e":"x"})");
  ASSERT_EQ(opened.size(), 3u);
  // The CLIs start at 10:00:00 and 10:05:00. a, opened at 10:00:05, goes to 100; b, opened at
  // 10:10:00, has both starts before it and goes to the later one, 200.
  const std::vector<CliProcess> processes{{foundation::Date{defaultInstant}, 100}, {foundation::Date{defaultInstant + 300}, 200}};
  const std::map<std::string, pid_t> expected{{"a", 100}, {"b", 200}};
  EXPECT_EQ(openSessionHolders(opened, processes), expected) << "c was opened before any CLI of the logs started";
  for (const char* bad : {"", "[]", "{", "null", R"({"a":{"openedAt":"yesterday"}})"}) {
    EXPECT_TRUE(parseOpenSessions(bad).empty()) << bad;
  }
}

struct TextCase {
  const char* name;
  std::vector<std::string> lines;
  std::optional<std::string> workspace;
  const char* title;
  const char* repo;
};
void PrintTo(const TextCase& row, std::ostream* out) { *out << row.name; }

// The title comes from the workspace's name, then its summary, then the first prompt, then the id.
// The repo is the last part of the latest repository, else of the git root, else of the cwd:
// "octo/api" gives api, and "/src/tools/" gives tools though the cwd ends in cli. White space is
// folded to one space, while other control characters vanish without one: "and\x1b[31m" becomes
// "and[31m". A workspace file that cannot be parsed counts as none.
const TextCase textCases[] = {
    {"WorkspaceNameFirst", {sessionStart(), userMessage("prompt")}, "name: Redesign onboarding\nsummary: old\n", "Redesign onboarding", "web-app"},
    {"SummaryOfOlderWorkspaceFiles", {sessionStart(), userMessage("prompt")}, "summary: Old style title\n", "Old style title", "web-app"},
    {"FirstPromptWithWhiteSpaceFolded", {sessionStart(), userMessage("  Fix   the\n\tlogin bug "), userMessage("later")}, std::nullopt, "Fix the login bug", "web-app"},
    {"IdWithoutAnyTitle", {sessionStart()}, "cwd: /x\n", "Session 0123abcd", "web-app"},
    {"LatestContextRepository", {sessionStart(), eventLine("session.context_changed", {{"cwd", "/src/api"}, {"repository", "octo/api"}}, defaultTimestamp)}, std::nullopt, "Session 0123abcd", "api"},
    {"GitRootWithoutRepository", {sessionStart("", "/src/tools/", "/src/tools/cli")}, std::nullopt, "Session 0123abcd", "tools"},
    {"CwdAlone", {sessionStart("", "", "/home/u/scratch")}, std::nullopt, "Session 0123abcd", "scratch"},
    {"NoContext", {eventLine("session.start", {{"sessionId", "s"}}, defaultTimestamp)}, std::nullopt, "Session 0123abcd", ""},
    {"ControlCharactersRemoved", {sessionStart(), userMessage("Bell\x07 and\x1b[31m escape\x7f")}, std::nullopt, "Bell and[31m escape", "web-app"},
    {"WorkspaceThatIsNotYAML", {sessionStart(), userMessage("prompt")}, "name: [unclosed\n", "prompt", "web-app"},
};

class TextRule : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextRule, TitleAndRepoComeFromTheFirstSourceThatHasThem) {
  const CopilotHome home;
  const SessionFolder session = home.session(sessionID);
  session.writeLog(GetParam().lines);
  if (GetParam().workspace) session.writeWorkspace(*GetParam().workspace);
  const auto row = rowOf(home);
  ASSERT_TRUE(row.has_value());
  EXPECT_EQ(row->title, GetParam().title);
  EXPECT_EQ(row->repo, GetParam().repo);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextRule, ::testing::ValuesIn(textCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The limits are 200 characters for a title, 100 for an activity and 300 for a question, the
// ellipsis included.
TEST(TextBounds, LongTextsAreCutOnACharacterWithAnEllipsis) {
  const CopilotHome home;
  std::string longTitle;
  for (int i = 0; i < 300; ++i) longTitle += "\xc3\xa9";  // é, two bytes each
  const std::string longQuestion(1000, 'q');
  // Both calls are left open: the intent gives the activity and ask_user the question, so one row
  // shows all three limits.
  home.session(sessionID).writeLog({sessionStart(), userMessage(longTitle),
                                    toolStart("i", "report_intent", {{"intent", std::string(500, 'i')}}),
                                    toolStart("c", "ask_user", {{"question", longQuestion}})});
  const auto row = rowOf(home);
  ASSERT_TRUE(row.has_value());
  // 199 characters of two bytes each are kept, then the ellipsis. A limit counted in bytes would
  // stop after about 100 of them.
  EXPECT_EQ(row->title, std::string(longTitle, 0, 199 * 2) + "\u2026");
  EXPECT_EQ(row->activity, std::string(99, 'i') + "\u2026");
  EXPECT_EQ(row->question, std::string(299, 'q') + "\u2026");
}

// Whatever the files hold, every row must still encode: one text the encoder refuses would cost the
// whole snapshot.
TEST(TextBounds, HostileTextsStillEncode) {
  const CopilotHome home;
  const SessionFolder fromYAML = home.session("yaml-bytes");
  fromYAML.writeLog({sessionStart()});
  // The bytes ff fe are not UTF-8, 07 is a control character and e2 80 a8 is the Unicode line
  // separator. What remains, with white space folded, is "raw bytes and separator".
  fromYAML.writeWorkspace("name: raw \xff\xfe bytes \x07 and \xe2\x80\xa8 separator\n");
  const SessionFolder fromLog = home.session("log-escapes");
  fromLog.writeLog({sessionStart("owner/\x1b[2Jrepo"),
                    R"({"type":"user.message","data":{"content":"lone \ud800 surrogate \u0000 nul"},"timestamp":"2026-06-24T10:00:00.000Z"})"
                    "\n",
                    toolStart("q", "ask_user", {{"question", std::string("\xf0\x9f\x98\x80 emoji cut ") + std::string(400, 'x')}})});
  const SessionFolder rawBytes = home.session("raw-bytes");
  // c3 announces a two-byte character, but 28 cannot be its second byte, so the log line itself is
  // invalid UTF-8.
  rawBytes.writeLog({sessionStart(), std::string("{\"type\":\"user.message\",\"data\":{\"content\":\"raw \xc3\x28 byte\"}}\n")});

  WidgetSnapshot snapshot;
  snapshot.sessions = rowsOf(home);
  ASSERT_EQ(snapshot.sessions.size(), 3u);
  const auto text = encodeSnapshot(snapshot);
  ASSERT_TRUE(text.has_value());
  const auto decoded = decodeSnapshot(*text);
  ASSERT_TRUE(decoded.has_value());
  // Rows come in the order of the folder names: log-escapes, raw-bytes, yaml-bytes.
  EXPECT_EQ(decoded->sessions[0].repo, "[2Jrepo") << "the escape character is gone";
  EXPECT_EQ(decoded->sessions[2].title, "raw bytes and separator");
  for (const auto& row : decoded->sessions) {
    for (const std::string* field : {&row.title, &row.repo, &row.activity}) {
      EXPECT_EQ(field->find('\0'), std::string::npos) << row.id;
      EXPECT_EQ(field->find('\x07'), std::string::npos) << row.id;
    }
  }
}

TEST(Progress, TodosCountDoneAndAllRows) {
  // Read in one go, in the order of their names: a database that fails comes between two that count.
  const CopilotHome home;
  const SessionFolder counted = home.session("a-counted");
  counted.writeLog({sessionStart()});
  // Each row counts towards the total whatever its status, so this is 2 of 5.
  counted.writeTodos({"done", "pending", "done", "in_progress", "blocked"});
  const SessionFolder empty = home.session("b-no-table");
  empty.writeLog({sessionStart()});
  // Gives 0 of 0, and must not keep the folders after it from being read.
  testing::writeFile(empty.path() / "session.db", "not a database at all");
  home.session("c-no-db").writeLog({sessionStart()});
  const SessionFolder after = home.session("d-counted");
  after.writeLog({sessionStart()});
  after.writeTodos({"done"});
  // Characters a database's URI gives a meaning must name the file, not end its name.
  const SessionFolder marked = home.session("e-hash#and?query%25");
  marked.writeLog({sessionStart()});
  marked.writeTodos({"done", "pending"});

  // Listed before the read, since opening a SQLite database can create files such as -wal and -shm
  // beside it.
  const auto before = testing::folderEntries(counted.path());
  const auto rows = rowsOf(home);
  ASSERT_EQ(rows.size(), 5u);
  const std::pair<std::int64_t, std::int64_t> expected[] = {{2, 5}, {0, 0}, {0, 0}, {1, 1}, {1, 2}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(std::make_pair(rows[i].done, rows[i].total), expected[i]) << rows[i].id;
  }
  EXPECT_EQ(testing::folderEntries(counted.path()), before) << "the read-only connection must leave no file behind";
}

// A writer that keeps its connection open, as the CLI does: in write-ahead-log mode its committed
// rows stay in session.db-wal until a checkpoint.
class OpenWriter {
 public:
  // Automatic checkpoints are off, so each commit stays in the log while this object lives. The
  // thrown errors make a failed setup fail the test.
  explicit OpenWriter(const std::filesystem::path& database) {
    if (sqlite3_open(database.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("sqlite open");
    run("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
        "CREATE TABLE todos(id TEXT PRIMARY KEY, title TEXT, description TEXT, status TEXT, created_at TEXT, "
        "updated_at TEXT);");
  }
  // Closing the last connection moves the log into the database file, so after this the rows are
  // found in session.db alone.
  ~OpenWriter() { sqlite3_close(db_); }
  void run(const std::string& sql) const {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error("sqlite exec");
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST(Progress, TheToDoInProgressSaysWhatTheSessionDoesWhenNoCallDoes) {
  const CopilotHome home;
  const auto working = [](const std::vector<std::string>& more) {
    std::vector<std::string> lines{sessionStart(), userMessage("go"), turnStart()};
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
  };
  const SessionFolder planned = home.session("a-planned");
  planned.writeLog(working({}));
  const SessionFolder running = home.session("b-running");
  running.writeLog(working({toolStart("c1", "bash", slowTests)}));
  const SessionFolder oldStyle = home.session("c-old-intent");
  oldStyle.writeLog(working({toolStart("i1", "report_intent", {{"intent", "Testing"}}), toolComplete("i1")}));
  const SessionFolder odd = home.session("d-no-updated-at");
  odd.writeLog(working({}));
  for (const SessionFolder* folder : {&planned, &running, &oldStyle}) {
    const OpenWriter writer(folder->path() / "session.db");
    // Two to-dos are in progress, and the later updated_at wins: b at 10:05, with its double space
    // folded. c is newer still but only pending, so it must not be taken.
    writer.run("INSERT INTO todos(id, title, status, updated_at) VALUES"
               "('a', 'Write the parser', 'in_progress', '2026-06-24 10:00:00'),"
               "('b', 'Test  the parser', 'in_progress', '2026-06-24 10:05:00'),"
               "('c', 'Ship it', 'pending', '2026-06-24 10:09:00'), ('d', 'Plan', 'done', '2026-06-24 09:00:00');");
  }
  {
    // A table of another shape still gives its counts, without a title.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((odd.path() / "session.db").c_str(), &db), SQLITE_OK);
    // Neither title nor updated_at exists here, so no to-do can name the activity, while the count
    // of 1 of 2 must survive.
    sqlite3_exec(db, "CREATE TABLE todos(id TEXT, status TEXT); INSERT INTO todos VALUES('a', 'in_progress'), ('b', 'done');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  const auto rows = rowsOf(home);
  ASSERT_EQ(rows.size(), 4u);
  // An open call's description goes before the to-do in progress, and the to-do before an intent
  // from report_intent.
  const std::pair<const char*, const char*> expected[] = {
      {"a-planned", "Test the parser"}, {"b-running", "Run the slow tests"}, {"c-old-intent", "Test the parser"},
      {"d-no-updated-at", "Working"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, expected[i].first);
    EXPECT_EQ(rows[i].activity, expected[i].second) << rows[i].id;
  }
  EXPECT_EQ(std::make_pair(rows[3].done, rows[3].total), std::make_pair(std::int64_t{1}, std::int64_t{2}));
}

TEST(Progress, AWriteInTheSameTickAsTheLastReadIsReadToo) {
  // The CLI makes its database and fills it within milliseconds: a read between two of its writes
  // can see the file with the same size and modification time as after the second.
  const CopilotHome home;
  const SessionFolder session = home.session(sessionID);
  session.writeLog({sessionStart()});
  session.writeTodos({"pending", "in_progress"});
  const auto database = session.path() / "session.db";
  struct stat before {};
  ASSERT_EQ(::stat(database.c_str(), &before), 0);
  CopilotFolder folder(home.home());
  folder.rescan();
  folder.loadDetails({sessionID});
  ASSERT_EQ(folder.describe().at(0).done, 0);

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  // A SQLite file grows by whole pages, so changing one short text leaves the size as it was.
  ASSERT_EQ(sqlite3_exec(db, "UPDATE todos SET status = 'done' WHERE status = 'pending'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  // Puts back the modification time from before the write, so size and time both match the first
  // read.
  const timespec sameTimes[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, database.c_str(), sameTimes, 0), 0);
  struct stat after {};
  ASSERT_EQ(::stat(database.c_str(), &after), 0);
  ASSERT_EQ(after.st_size, before.st_size) << "the write must look like no write to a stamp";

  // refresh() names the to-dos as the part to read again, and loadDetails() reads them. Equal size
  // and time must not lead to keeping the old count of 0.
  folder.refresh(sessionID, todosPart);
  folder.loadDetails({sessionID});
  EXPECT_EQ(folder.describe().at(0).done, 1);
}

TEST(Progress, TodosOfTheWriteAheadLogAreCountedThroughALinkedHomeAndALinkedDatabaseIsNot) {
  // The database is named through a link to the Copilot folder, as with a ~/.copilot that is a
  // link: its log beside it must still be found, or committed rows would be missed.
  const CopilotHome home;
  const auto linkedHome = home.home().parent_path() / "linked-home";
  std::filesystem::create_directory_symlink(home.home(), linkedHome);
  const SessionFolder logged = home.session("a-logged");
  logged.writeLog({sessionStart()});
  // Stays open to the end of the test: closing it would move the rows into session.db, and the log
  // would no longer matter.
  const OpenWriter writer(logged.path() / "session.db");
  writer.run("INSERT INTO todos(id, status) VALUES('t0', 'done'), ('t1', 'pending'), ('t2', 'done');");
  // Without the log file the test would prove nothing, so its presence is asserted first.
  ASSERT_TRUE(std::filesystem::exists(logged.path() / "session.db-wal"));
  const SessionFolder linked = home.session("b-linked-db");
  linked.writeLog({sessionStart()});
  // Points at the good database, so following the link would give 2 of 3 and not the expected 0 of
  // 0.
  std::filesystem::create_symlink(logged.path() / "session.db", linked.path() / "session.db");

  CopilotFolder folder(linkedHome);
  folder.rescan();
  folder.loadDetails(folder.folderIDs());
  const auto rows = folder.describe();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::make_pair(rows[0].done, rows[0].total), std::make_pair(std::int64_t{2}, std::int64_t{3}));
  EXPECT_EQ(std::make_pair(rows[1].done, rows[1].total), std::make_pair(std::int64_t{0}, std::int64_t{0}))
      << "a session.db that is a link is not read";

  // This commit goes to the log alone; session.db itself is not touched, so a look at that file
  // would show no change.
  writer.run("UPDATE todos SET status = 'done' WHERE id = 't1';");
  folder.refresh("a-logged", todosPart);
  folder.loadDetails({"a-logged"});
  EXPECT_EQ(folder.describe()[0].done, 3) << "a later commit, still in the log, is seen";
}

TEST(UpdatedAt, IsTheLastEventsTimestampPastBadLines) {
  const CopilotHome home;
  // The last readable line with a timestamp is the unknown event at 10:00:07, so an event need not
  // be of a known type to set the time.
  home.session(sessionID).writeLog({sessionStart(), userMessage("go", "2026-06-24T10:00:05.250Z"), "this is not json\n",
                                    eventLine("some.future_event", {{"new", 1}}, "2026-06-24T10:00:07.000Z"),
                                    // An object left open: the parser must not be used past
                                    // such an error (it once crashed there).
                                    "{\"type\":\"assistant.turn_end\",\"timestamp\":\"2026-06-24T10:00:09.000Z\",\"data\":{\"turnId\":\"0\"}\n",
                                    std::string(40, '\0') + "\n", "{\"type\":\"user.message\",\"data\":{\"content\":\"cut"});
  const auto row = rowOf(home);
  ASSERT_TRUE(row.has_value());
  // Had the unclosed turn_end of 10:00:09 been taken, the time would be 9 seconds past the instant
  // and the status idle.
  EXPECT_DOUBLE_EQ(row->updatedAt.secondsSinceReferenceDate, defaultInstant + 7);
  EXPECT_EQ(row->status.keyword(), "working") << "neither the malformed nor the cut lines are taken for events";
}

TEST(UpdatedAt, ZoneOffsetsAndFractionsOfASecondAreRead) {
  // Seconds after the fixture's instant (10:00:00 UTC) that each text names.
  const std::pair<const char*, double> times[] = {
      {"2026-06-24T10:00:07.250Z", 7.25},          {"2026-06-24T12:00:07+02:00", 7},
      {"2026-06-24T04:30:07.5-05:30", 7.5},        {"2026-06-24t10:00:07.125z", 7.125},
      {"2026-06-24 10:00:07.000+00:00", 7},
  };
  for (const auto& [text, after] : times) {
    // An offset tells how far local time is ahead of UTC, so it is subtracted: 12:00:07+02:00 and
    // 04:30:07.5-05:30 both fall in the second 10:00:07 UTC. Lower-case t and z and a space in
    // place of the T are accepted too.
    const auto when = parseTimestamp(text);
    ASSERT_TRUE(when.has_value()) << text;
    EXPECT_DOUBLE_EQ(when->secondsSinceReferenceDate, defaultInstant + after) << text;
  }
}

TEST(Folders, OnlyFoldersWhoseLogStartsASessionAreSessions) {
  const CopilotHome home;
  idleSession(home, "real");
  home.session("no-log", false);
  home.session("empty-log", false).writeLog({});
  // A start line further down does not help; the first line must be it. This folder and the next
  // are held by a live process, which does not help either.
  home.session("foreign").writeLog({userMessage("no start line"), sessionStart()});
  home.session("garbage").writeLog({"\x01\x02 binary\n", sessionStart()});
  // The log is good and the folder is held, so only the newline in the name can keep it out.
  home.session("bad\nname").writeLog({sessionStart()});
  testing::writeFile(home.sessionState() / "flat-file.jsonl", sessionStart());
  // The folder behind the link is good in itself, so a row for it would mean that links are
  // followed out of the session folder.
  const auto outside = home.home().parent_path() / "outside";
  std::filesystem::create_directories(outside);
  testing::writeFile(outside / "events.jsonl", sessionStart());
  std::filesystem::create_directory_symlink(outside, home.sessionState() / "link-out");

  const auto rows = rowsOf(home);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, "real");
}

TEST(Folders, AFolderThatALiveCLIHoldsIsANewSessionUntilItsLogStarts) {
  const CopilotHome home;
  home.session("a-fresh");  // the CLI's lock and hold files, no log yet
  testing::writeFile(home.sessionState() / "a-fresh" / ("inuse." + std::to_string(::getpid()) + ".hold"), "");
  // An empty log counts like a missing one as long as the folder is held; the test before has the
  // same log without a holder, and no row.
  home.session("b-empty-log").writeLog({});
  const SessionFolder named = home.session("c-named");
  // With no log to give a context, the repo comes from the last part of this cwd, api.
  named.writeWorkspace("cwd: /src/api\nname: Named at start\n");
  // A log whose first line is of another kind is not a new one, so a live holder does not make it
  // a session.
  home.session("d-foreign").writeLog({userMessage("no start line")});

  const auto rows = rowsOf(home);
  ASSERT_EQ(rows.size(), 3u);
  const std::tuple<const char*, const char*, const char*> expected[] = {
      {"a-fresh", "New session", ""}, {"b-empty-log", "New session", ""}, {"c-named", "Named at start", "api"}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].id, std::get<0>(expected[i]));
    EXPECT_EQ(rows[i].status.keyword(), "idle") << rows[i].id;
    EXPECT_EQ(rows[i].title, std::get<1>(expected[i])) << rows[i].id;
    EXPECT_EQ(rows[i].repo, std::get<2>(expected[i])) << rows[i].id;
    EXPECT_EQ(rows[i].question, std::nullopt);
    EXPECT_GT(rows[i].updatedAt.secondsSinceReferenceDate, 800000000) << "the lock file's time, not the distant past";
  }
}

TEST(Folders, MissingCopilotFolderHasNoSessionsAndNeedsNoAccess) {
  testing::TempFolder temp;
  CopilotFolder folder(temp / "absent");
  folder.rescan();
  EXPECT_TRUE(folder.describe().empty());
  // A folder that is missing is not one that may not be read, so no access is asked for.
  EXPECT_FALSE(folder.needsAccess());
}

}  // namespace
}  // namespace brellan::companion
