// The sources of Claude Code, Codex CLI and Gemini CLI: from small recorded-shape files to rows. A
// stand-in /proc (a folder of <pid>/stat, <pid>/cwd, <pid>/cmdline and locks) decides liveness, so
// that no real process is needed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <nlohmann/json.hpp>

#include <poll.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <sstream>

#include "companion/claude_code/claude_code_source.h"
#include "companion/codex/codex_source.h"
#include "companion/core/agent_names.h"
#include "companion/core/source_follower.h"
#include "companion/gemini/gemini_source.h"
#include "tests/support/temp_folder.h"

namespace brellan::companion {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double now2027 = 820569600.0;  // 2027-01-02T08:00:00Z
// The same moment as now2027, so lines that carry this stamp count as just written when rows are
// asked for at the default time.
constexpr const char* stamp = "2027-01-02T08:00:00.000Z";

// Makes the parent folders first, so a test can name a deep path at once. By default the old
// content is replaced; with append set, the text goes after it, as an agent does with its log. The
// stream closes on return, so a source can read the text right away.
void write(const fs::path& file, const std::string& text, bool append = false) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, append ? std::ios::app : std::ios::trunc);
  out << text;
}

// One JSON document per line. The compact dump writes a newline inside a string as an escape, so
// an item cannot break into two lines.
std::string lines(const std::vector<json>& items) {
  std::string text;
  for (const json& item : items) text += item.dump() + "\n";
  return text;
}

// A stand-in /proc with processes of our choosing.
struct FakeProc {
  // The folder lives as long as this object, so a FakeProc must outlast the source that reads from
  // it.
  testing::TempFolder folder;
  void process(pid_t pid, std::uint64_t startTicks, const fs::path& cwd = "/", const std::string& cmdline = "node") {
    const fs::path dir = folder.path() / std::to_string(pid);
    // The name in brackets holds spaces and brackets of its own. A reader that splits at spaces or
    // stops at the first closing bracket would take the wrong fields, so this forces it to look
    // for the last one.
    std::string stat = std::to_string(pid) + " (some (odd) name) S";
    // The state letter is field 3. Eighteen zeros fill fields 4 to 21, which puts startTicks in
    // field 22, where /proc/<pid>/stat keeps a process's start time.
    for (int field = 4; field <= 21; ++field) stat += " 0";
    stat += " " + std::to_string(startTicks) + " 0 0\n";
    write(dir / "stat", stat);
    write(dir / "cmdline", cmdline);
    // Making the link fails if it is already there, so a process can be set up again under the
    // same pid only after its folder has been removed.
    fs::create_directory_symlink(cwd, dir / "cwd");
  }
  void locks(const std::string& text) { write(folder.path() / "locks", text); }
  const fs::path& path() const { return folder.path(); }
};

// A new ProcessLiveness for each call keeps what it learned in one call out of the next. The time
// is a parameter, so a test can ask how the rows look later without waiting.
std::vector<WidgetSnapshot::Session> rowsOf(SessionSource& source, double now = now2027) {
  ProcessLiveness processes;
  return source.rows(processes, foundation::Date{now});
}

// ---- Claude Code ----

json claudeLine(json fields) {
  // Adds the members shared by the conversation lines to those of one kind of line. They overwrite
  // what the caller passed, apart from isSidechain, which is kept if given. A test that wants
  // another entrypoint must set it afterwards.
  fields["timestamp"] = stamp;
  fields["cwd"] = "/src/api";
  fields["sessionId"] = "s1";
  fields["isSidechain"] = fields.value("isSidechain", false);
  fields["entrypoint"] = "cli";
  return fields;
}
// A line typed by the user, with its content as plain text; tool results are also of type "user"
// but carry a list instead.
json prompt(const std::string& text) { return claudeLine({{"type", "user"}, {"message", {{"role", "user"}, {"content", text}}}}); }
// An assistant line with one tool call. The call counts as open until a toolResult with the same
// id follows. The list is made with json::array so that its braces cannot be read as an object.
json toolUse(const std::string& id, const std::string& name, json input, bool sidechain = false) {
  return claudeLine({{"type", "assistant"},
                     {"isSidechain", sidechain},
                     {"message", {{"content", json::array({{{"type", "tool_use"}, {"id", id}, {"name", name}, {"input", input}}})}}}});
}
json toolResult(const std::string& id) {
  return claudeLine({{"type", "user"}, {"message", {{"content", json::array({{{"type", "tool_result"}, {"tool_use_id", id}}})}}}});
}
// The system line that closes a turn; after it the agent is no longer at work on the prompt.
json turnDuration() { return claudeLine({{"type", "system"}, {"subtype", "turn_duration"}}); }

// A row gives the transcript and the registry entry that go in, and the fields of the one session
// row that must come out.
struct ClaudeCase {
  const char* name;
  std::vector<json> transcript;
  json registry;  // null: no entry; its pid runs with start 500 unless "procStart" says otherwise
  std::string status;
  std::string title;
  // Empty when the session is not waiting for the user.
  std::optional<std::string> question;
  std::string activity;
  std::int64_t done = 0, total = 0;
};

class ClaudeRows : public ::testing::TestWithParam<ClaudeCase> {};

TEST_P(ClaudeRows, FollowTheRegistryAndTheTranscript) {
  const ClaudeCase& c = GetParam();
  testing::TempFolder root;
  FakeProc proc;
  // The process starts at tick 500, and a registry entry must name the same start to belong to it.
  proc.process(4242, 500);
  write(root / "projects" / "-src-api" / "s1.jsonl", lines(c.transcript));
  // The registry file is named after the pid. A null registry writes no file, which stands for a
  // session that no CLI has open.
  if (!c.registry.is_null()) write(root / "sessions" / "4242.json", c.registry.dump());
  ClaudeCodeSource source(root.path(), proc.path());
  source.update(false);
  const auto rows = rowsOf(source);
  // Fatal, since the checks below use the first row.
  ASSERT_EQ(rows.size(), 1u);
  const auto& row = rows[0];
  EXPECT_EQ(row.status.keyword(), c.status);
  EXPECT_EQ(row.title, c.title);
  EXPECT_EQ(row.question, c.question);
  EXPECT_EQ(row.activity, c.activity);
  EXPECT_EQ(row.repo, "api");
  EXPECT_EQ(row.done, c.done);
  EXPECT_EQ(row.total, c.total);
  EXPECT_EQ(agentOf(row), "claude-code");
}

// By default the entry matches the process the test sets up. The start is written as text here,
// and one row of the table gives it as a number, so both forms have to be understood.
json registry(const std::string& status, const std::string& waitingFor = "", std::uint64_t procStart = 500) {
  json entry{{"pid", 4242}, {"sessionId", "s1"}, {"procStart", std::to_string(procStart)}, {"status", status},
             {"updatedAt", 1767340800000.0}, {"name", "proj-8b"}, {"nameSource", "derived"}};
  // The member is left out, not written as an empty string, when the session is not waiting for
  // anything.
  if (!waitingFor.empty()) entry["waitingFor"] = waitingFor;
  return entry;
}

// In a reused pid's row the entry says start 499 and the process 500, so the session is closed
// although the entry says busy. A custom title wins over the AI title and the prompt, and a
// sub-agent's open question does not count. Three to-dos with one completed give 1 of 3, and the
// one in progress supplies the activity. In nested braces, a list whose elements are all pairs
// starting with a string becomes an object and other lists become arrays, so the number of braces
// matters.
const ClaudeCase claudeCases[] = {
    {"PermissionPromptAsksAboutTheOpenCall",
     {prompt("Run the tests"), toolUse("t1", "Bash", {{"command", "make test"}, {"description", "Run the test suite"}})},
     registry("waiting", "permission prompt"), "needsInput", "Run the tests", "Allow Bash: Run the test suite?",
     "Run the test suite"},
    {"QuestionComesFromTheOpenAskUserQuestion",
     {prompt("Pick a colour"), toolUse("t1", "AskUserQuestion", {{"questions", {{{"question", "Which colour?"}}}}})},
     registry("waiting", "input needed"), "needsInput", "Pick a colour", "Which colour?", "AskUserQuestion"},
    {"BusyIsWorkingAndTheDescriptionIsTheActivity",
     {prompt("Build"), toolUse("t1", "Bash", {{"command", "make"}, {"description", "Build it"}})}, registry("busy"),
     "working", "Build", std::nullopt, "Build it"},
    {"IdleAfterTheTurnEnds", {prompt("Hi"), turnDuration()}, registry("idle"), "idle", "Hi", std::nullopt, "Working"},
    {"AReusedPidIsNotTheSession", {prompt("Hi")}, registry("busy", "", 499), "closed", "Hi", std::nullopt, "Working"},
    {"NoRegistryEntryIsClosed", {prompt("Hi")}, nullptr, "closed", "Hi", std::nullopt, "Working"},
    {"TitlesCustomThenAiThenPrompt",
     {prompt("<command-name>/rename</command-name>"), prompt("Fix the login"),
      json{{"type", "ai-title"}, {"aiTitle", "Login fix"}}, json{{"type", "custom-title"}, {"customTitle", "Mine"}}},
     registry("idle"), "idle", "Mine", std::nullopt, "Working"},
    {"SubAgentLinesDoNotCount",
     {prompt("Look"), toolUse("t9", "AskUserQuestion", {{"questions", {{{"question", "Sub?"}}}}}, true), turnDuration()},
     registry("idle"), "idle", "Look", std::nullopt, "Working"},
    {"ToDosCountAndTheOneInProgressIsTheActivity",
     {prompt("Plan"), toolUse("t1", "TodoWrite",
                              {{"todos",
                                {{{"content", "A"}, {"status", "completed"}, {"activeForm", "Doing A"}},
                                 {{"content", "B"}, {"status", "in_progress"}, {"activeForm", "Doing B"}},
                                 {{"content", "C"}, {"status", "pending"}, {"activeForm", "Doing C"}}}}}),
      toolResult("t1")},
     registry("busy"), "working", "Plan", std::nullopt, "Doing B", 1, 3},
    {"WithoutAStatusTheTranscriptTells",
     {prompt("Ask"), toolUse("t1", "ExitPlanMode", {{"plan", "x"}})}, json{{"pid", 4242}, {"sessionId", "s1"}, {"procStart", 500}},
     "needsInput", "Ask", "Approve the plan?", "ExitPlanMode"},
};

INSTANTIATE_TEST_SUITE_P(Table, ClaudeRows, ::testing::ValuesIn(claudeCases), [](const auto& info) { return info.param.name; });

// Follows one session through several changes with the same source: an appended line, a line that
// arrives in two parts, a changed registry entry and a removed one.
TEST(ClaudeCodeSource, ReadsOnlyWhatIsAppendedAndTheRegistryAsItChanges) {
  testing::TempFolder root;
  FakeProc proc;
  proc.process(4242, 500);
  const fs::path transcript = root / "projects" / "-src-api" / "s1.jsonl";
  write(transcript, lines({prompt("Build"), toolUse("t1", "Bash", {{"command", "make"}})}));
  write(root / "sessions" / "4242.json", registry("busy").dump());
  ClaudeCodeSource source(root.path(), proc.path());
  source.update(false);
  // The starting point for the count at the end, taken after the first full read.
  const std::uint64_t first = source.bytesRead();
  EXPECT_EQ(rowsOf(source).at(0).status.keyword(), "working");
  // Half a line: nothing until its end arrives.
  const std::string end = turnDuration().dump() + "\n";
  // One whole line and the first 10 characters of the next. The source has to hold back the
  // unfinished part instead of failing on it as broken JSON.
  write(transcript, lines({toolResult("t1")}) + end.substr(0, 10), true);
  // The source learns of changes only by being told the folder and the name; the update that
  // follows then reads what was noted.
  source.noteChange(transcript.parent_path(), "s1.jsonl");
  write(root / "sessions" / "4242.json", registry("idle").dump());
  source.noteChange(root / "sessions", "4242.json");
  source.update(false);
  EXPECT_EQ(rowsOf(source).at(0).status.keyword(), "idle");
  write(transcript, end.substr(10), true);
  source.noteChange(transcript.parent_path(), "s1.jsonl");
  source.update(false);
  // The appended text may be read up to nearly twice, which leaves room to read the half line
  // again. Reading the whole transcript at both updates would go past this bound.
  EXPECT_LT(source.bytesRead() - first, 2 * (lines({toolResult("t1")}).size() + end.size()));
  // The registry entry removed (the CLI exited): closed.
  fs::remove(root / "sessions" / "4242.json");
  // A removal is noted in the same way as a change, and the source finds out by itself that the
  // file is gone.
  source.noteChange(root / "sessions", "4242.json");
  source.update(false);
  EXPECT_EQ(rowsOf(source).at(0).status.keyword(), "closed");
}

// A run without a terminal has no registry entry here, so the time since its last line has to
// decide whether it is still running.
TEST(ClaudeCodeSource, AHeadlessRunCountsAsRunningForAWhileAfterItsLastLine) {
  testing::TempFolder root;
  FakeProc proc;
  json line = prompt("Summarise");
  // Set after the line is built, because claudeLine writes its own entrypoint over whatever is
  // passed in.
  line["entrypoint"] = "sdk-cli";
  write(root / "projects" / "-src-api" / "s1.jsonl", lines({line}));
  ClaudeCodeSource source(root.path(), proc.path());
  source.update(false);
  ProcessLiveness processes;
  // Unknown and not dead: there is no process to look at, so the row falls back on the time.
  EXPECT_EQ(source.liveness("s1", processes), Liveness::unknown);
  const double written = rowsOf(source).at(0).updatedAt.secondsSinceReferenceDate;
  // The times count from the row's own updatedAt. Ten seconds later the run still counts as
  // working, and ten seconds past the window it is closed, without any file having changed.
  EXPECT_EQ(rowsOf(source, written + 10).at(0).status.keyword(), "working");
  EXPECT_EQ(rowsOf(source, written + claudeHeadlessWindowSeconds + 10).at(0).status.keyword(), "closed");
}

// ---- Codex ----

json codexLine(const std::string& type, json payload) {
  // The envelope shared by the lines of a rollout: a time, a type and a payload whose shape
  // depends on the type.
  return json{{"timestamp", stamp}, {"type", type}, {"payload", payload}};
}
// The arguments are JSON put into a string within the JSON line, so a reader has to parse them a
// second time. Passing them as an object would give a line of another shape.
json functionCall(const std::string& id, const std::string& name, json arguments) {
  return codexLine("response_item", {{"type", "function_call"}, {"name", name}, {"call_id", id}, {"arguments", arguments.dump()}});
}

struct CodexCase {
  const char* name;
  std::vector<json> rollout;
  // Whether a process holds the thread's writer lock, which decides between a running session and
  // a closed one.
  bool held;
  std::string status;
  std::optional<std::string> question;
  std::string activity;
  std::int64_t done = 0, total = 0;
};

class CodexRows : public ::testing::TestWithParam<CodexCase> {};

// The thread's id. It appears in the rollout's file name, in its first line, in the index and in
// the lock file's name, and these have to agree.
const std::string codexId = "01a2d566-9958-7010-b6e8-3be44c6e94e9";

std::vector<json> codexStart(std::vector<json> more) {
  // The folder is called elsewhere while the repository's address ends in billing, and the test
  // expects "billing", so the address has to win over the folder. The last of these lines starts a
  // turn, so a held thread with nothing after it is working.
  std::vector<json> all{codexLine("session_meta", {{"id", codexId},
                                                   {"cwd", "/src/elsewhere"},
                                                   {"git", {{"repository_url", "git@github.com:octo/billing.git"}}}}),
                        codexLine("response_item", {{"type", "message"}, {"role", "user"}, {"content", {{{"type", "input_text"}, {"text", "<environment_context>x</environment_context>"}}}}}),
                        codexLine("response_item", {{"type", "message"}, {"role", "user"}, {"content", {{{"type", "input_text"}, {"text", "Fix the invoices"}}}}}),
                        codexLine("event_msg", {{"type", "task_started"}, {"turn_id", "1"}})};
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

TEST_P(CodexRows, FollowTheTurnsAndTheWriterLock) {
  const CodexCase& c = GetParam();
  testing::TempFolder root;
  FakeProc proc;
  write(root / "sessions" / "2027" / "01" / "02" / ("rollout-2027-01-02T07-56-40-" + codexId + ".jsonl"), lines(c.rollout));
  // The index gives the thread a name, and the test expects that name as the title and not the
  // first prompt, "Fix the invoices".
  write(root / "session_index.jsonl", json{{"id", codexId}, {"thread_name", "Invoices"}, {"updated_at", stamp}}.dump() + "\n");
  const fs::path lock = root / "thread-writer-locks" / (codexId + ".lock");
  write(lock, "");
  struct stat status {};
  // The lock file must be written before this, because the lines below refer to it by device and
  // inode and not by path.
  ASSERT_EQ(::stat(lock.c_str(), &status), 0);
  char place[64];
  // /proc/locks writes a file as major:minor:inode, with the device numbers in hexadecimal and at
  // least two digits, and the inode in decimal.
  std::snprintf(place, sizeof place, "%02x:%02x:%lu", major(status.st_dev), minor(status.st_dev),
                static_cast<unsigned long>(status.st_ino));
  // A waiter's line and a lock on another inode never count.
  std::string locks = "1: FLOCK  ADVISORY  WRITE 777 00:01:1 0 EOF\n2: -> FLOCK  ADVISORY  WRITE 778 " + std::string(place) + " 0 EOF\n";
  // Pid 777 locks another file and pid 778 only waits, as the arrow shows. Pid 779 alone is a
  // holder, and its line is added just for the rows that are held.
  if (c.held) locks += "3: FLOCK  ADVISORY  WRITE 779 " + std::string(place) + " 0 EOF\n";
  proc.locks(locks);
  CodexSource source(root.path(), proc.path());
  source.update(false);
  const auto rows = rowsOf(source);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, codexId);
  EXPECT_EQ(rows[0].title, "Invoices");
  EXPECT_EQ(rows[0].repo, "billing");
  EXPECT_EQ(rows[0].status.keyword(), c.status);
  EXPECT_EQ(rows[0].question, c.question);
  EXPECT_EQ(rows[0].activity, c.activity);
  EXPECT_EQ(rows[0].done, c.done);
  EXPECT_EQ(rows[0].total, c.total);
  EXPECT_EQ(agentOf(rows[0]), "codex");
  // The processes named must be the holder and no one else: a waiter listed here would be followed
  // as if it ran the session.
  EXPECT_EQ(source.processes(), c.held ? std::vector<pid_t>{779} : std::vector<pid_t>{});
}

// A command shows its justification as the activity, and its bare name when it has none. A
// finished call still gives the activity of an idle thread. Without a holder the thread is closed
// even though its turn never ended. A plan with one of two steps completed gives 1 of 2, and the
// step in progress is the activity.
const CodexCase codexCases[] = {
    {"AnOpenCommandIsWorkingWithItsJustification",
     codexStart({functionCall("c1", "exec_command", {{"cmd", "cargo test"}, {"justification", "Run the tests"}})}), true,
     "working", std::nullopt, "Run the tests"},
    {"AnOpenQuestionNeedsTheUser",
     codexStart({functionCall("c1", "request_user_input", {{"questions", {{{"id", "q"}, {"question", "Which year?"}}}}})}), true,
     "needsInput", "Which year?", "request_user_input"},
    {"ATurnCompleteIsIdle",
     codexStart({functionCall("c1", "exec_command", {{"cmd", "ls"}}),
                 codexLine("response_item", {{"type", "function_call_output"}, {"call_id", "c1"}, {"output", "ok"}}),
                 codexLine("event_msg", {{"type", "task_complete"}, {"turn_id", "1"}})}),
     true, "idle", std::nullopt, "exec_command"},
    {"AnAbortedTurnIsIdle", codexStart({codexLine("event_msg", {{"type", "turn_aborted"}, {"reason", "interrupted"}})}), true,
     "idle", std::nullopt, "Working"},
    {"NoHolderOfTheLockIsClosed", codexStart({}), false, "closed", std::nullopt, "Working"},
    {"ThePlanCountsAndItsStepInProgressIsTheActivity",
     codexStart({functionCall("c1", "update_plan",
                              {{"plan", {{{"step", "Read"}, {"status", "completed"}}, {{"step", "Write"}, {"status", "in_progress"}}}}})}),
     true, "working", std::nullopt, "Write", 1, 2},
};

INSTANTIATE_TEST_SUITE_P(Table, CodexRows, ::testing::ValuesIn(codexCases), [](const auto& info) { return info.param.name; });

// The id is taken from between the time and the ending, and a part after an underscore is dropped.
// A compressed file gives no id, and neither does a name with path parts where the id should be,
// so such text cannot end up in a path built from the id.
TEST(CodexSource, RolloutNamesGiveTheThreadId) {
  EXPECT_EQ(codex::rolloutId("rollout-2027-01-02T07-56-40-" + codexId + ".jsonl"), codexId);
  EXPECT_EQ(codex::rolloutId("rollout-2027-01-02T07-56-40-" + codexId + "_0199aa.jsonl"), codexId);
  EXPECT_EQ(codex::rolloutId("rollout-2027-01-02T07-56-40-" + codexId + ".jsonl.zst"), std::nullopt);
  EXPECT_EQ(codex::rolloutId("rollout-2027-01-02T07-56-40-../../x.jsonl"), std::nullopt);
}

// ---- Gemini ----

json metadata() {
  // The first line of a chat file. It carries the session id that the row must show, of which the
  // file's name holds only the first eight characters.
  return json{{"sessionId", "9f1c2d3e-0000-4000-8000-000000000001"}, {"projectHash", "h"}, {"startTime", stamp}, {"kind", "main"}};
}
json record(const std::string& id, const std::string& type, json content, json calls = nullptr) {
  json made{{"id", id}, {"timestamp", stamp}, {"type", type}, {"content", content}};
  // A record without calls has no toolCalls member at all, which differs from one with an empty
  // list.
  if (!calls.is_null()) made["toolCalls"] = calls;
  return made;
}
// The display name is "Shell" for every call made here. It is what the activity falls back on when
// the arguments have no description.
json call(const std::string& name, json args, const std::string& status) {
  return json{{"id", name + "-1"}, {"name", name}, {"args", args}, {"status", status}, {"displayName", "Shell"}};
}

struct GeminiCase {
  const char* name;
  std::vector<json> chat;
  bool processInRoot;
  std::string status;
  std::string title;
  std::optional<std::string> question;
  std::string activity;
  std::int64_t done = 0, total = 0;
};

class GeminiRows : public ::testing::TestWithParam<GeminiCase> {};

std::vector<json> geminiStart(std::vector<json> more) {
  // The first user message is context put in by the CLI and not something the user typed. The
  // title has to come from the second one, "Tidy the docs".
  std::vector<json> all{metadata(), record("m0", "user", {{{"text", "<session_context>x</session_context>"}}}),
                        record("m1", "user", {{{"text", "Tidy the docs"}}})};
  all.insert(all.end(), more.begin(), more.end());
  return all;
}

// Sets up a home folder with a project, the agent's own folder and one process, then checks the
// row folded from the chat's records.
TEST_P(GeminiRows, FoldTheRecordsAndCheckTheProcess) {
  const GeminiCase& c = GetParam();
  testing::TempFolder home;
  FakeProc proc;
  const fs::path project = home / "src" / "docs";
  fs::create_directories(project);
  const fs::path root = home / ".gemini";
  // Maps the project's path to the short name used for its folder under tmp. Through it a session
  // is tied to the folder its process must be working in.
  write(root / "projects.json", json{{"projects", {{project.string(), "docs"}}}}.dump());
  write(root / "tmp" / "docs" / "chats" / "session-2027-01-02T08-00-9f1c2d3e.jsonl", lines(c.chat));
  // The arguments in cmdline are separated by NUL bytes, so the length must be given; without it
  // the string would end after "node". 35 is the size of the whole literal, its closing NUL
  // included.
  proc.process(31, 1, c.processInRoot ? project : home.path(), std::string("node\0/opt/gemini/bundle/gemini.js\0", 35));
  GeminiSource source(root, proc.path());
  source.update(false);
  const auto rows = rowsOf(source);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, "9f1c2d3e-0000-4000-8000-000000000001");
  EXPECT_EQ(rows[0].status.keyword(), c.status);
  EXPECT_EQ(rows[0].title, c.title);
  EXPECT_EQ(rows[0].question, c.question);
  EXPECT_EQ(rows[0].activity, c.activity);
  EXPECT_EQ(rows[0].repo, "docs");
  EXPECT_EQ(rows[0].done, c.done);
  EXPECT_EQ(rows[0].total, c.total);
  EXPECT_EQ(agentOf(rows[0]), "gemini");
}

// A later record with the same id replaces the earlier one, so a call first scheduled and then
// done is no longer open. Rewinding to m3 drops m3 and leaves the answer m2, hence idle. Of three
// to-dos, the cancelled one is not counted, which gives 1 of 2. A list whose call was cancelled or
// is still scheduled does not replace the one set before. A patch changes m2 where it stands, so
// its question is gone.
const GeminiCase geminiCases[] = {
    {"AScheduledAskUserNeedsTheUser",
     geminiStart({record("m2", "gemini", "", json::array({call("ask_user", {{"questions", {{{"question", "Which page?"}}}}}, "scheduled")}))}),
     true, "needsInput", "Tidy the docs", "Which page?", "Shell"},
    {"TheLastRecordOfAnIdWins",
     geminiStart({record("m2", "gemini", "", json::array({call("run_shell_command", {{"command", "ls"}, {"description", "List"}}, "scheduled")})),
                  record("m2", "gemini", "", json::array({call("run_shell_command", {{"command", "ls"}, {"description", "List"}}, "success")})),
                  record("m3", "gemini", "Done.")}),
     true, "idle", "Tidy the docs", std::nullopt, "Working"},
    {"AScheduledCallIsWorkingWithItsDescription",
     geminiStart({record("m2", "gemini", "", json::array({call("run_shell_command", {{"command", "ls"}, {"description", "List the files"}}, "scheduled")}))}),
     true, "working", "Tidy the docs", std::nullopt, "List the files"},
    {"RewindDropsTheMessageAndAllAfter",
     geminiStart({record("m2", "gemini", "Done."), record("m3", "user", {{{"text", "More"}}}), json{{"$rewindTo", "m3"}}}), true,
     "idle", "Tidy the docs", std::nullopt, "Working"},
    {"TopicTodosAndSummary",
     geminiStart({record("m2", "gemini", "",
                         json::array({call("update_topic", {{"title", "Docs"}, {"strategic_intent", "Rewriting the intro"}}, "success"),
                                      call("write_todos",
                                           {{"todos",
                                             {{{"description", "a"}, {"status", "completed"}},
                                              {{"description", "b"}, {"status", "in_progress"}},
                                              {{"description", "c"}, {"status", "cancelled"}}}}},
                                           "success")})),
                  record("m2r", "user", {{{"functionResponse", {{"name", "write_todos"}}}}}),
                  json{{"$set", {{"summary", "Docs tidy-up"}, {"lastUpdated", stamp}}}}}),
     true, "working", "Docs tidy-up", std::nullopt, "Rewriting the intro", 1, 2},
    {"AToDoListNotYetRunOrRefusedLeavesTheListThatWasSet",
     geminiStart({record("m2", "gemini", "",
                         json::array({call("write_todos",
                                           {{"todos", {{{"description", "a"}, {"status", "completed"}}, {{"description", "b"}, {"status", "in_progress"}}}}},
                                           "success")})),
                  record("m2r", "user", {{{"functionResponse", {{"name", "write_todos"}}}}}),
                  record("m3", "gemini", "", json::array({call("write_todos", {{"todos", {{{"description", "x"}, {"status", "completed"}}}}}, "cancelled")})),
                  record("m4", "user", {{{"functionResponse", {{"name", "write_todos"}}}}}),
                  record("m5", "gemini", "",
                         json::array({call("write_todos",
                                           {{"todos", {{{"description", "y"}, {"status", "completed"}}, {{"description", "z"}, {"status", "completed"}}}}},
                                           "scheduled")}))}),
     true, "working", "Tidy the docs", std::nullopt, "b", 1, 2},
    {"AProcessElsewhereOnlyIsClosed", geminiStart({}), false, "closed", "Tidy the docs", std::nullopt, "Working"},
    {"APatchChangesAMessageInPlace",
     geminiStart({record("m2", "gemini", "", json::array({call("ask_user", {{"questions", {{{"question", "Q?"}}}}}, "scheduled")})),
                  json{{"$patch", {{"updates", {{{"id", "m2"}, {"toolCalls", json::array({call("ask_user", json::object(), "cancelled")})}}}}}}},
                  record("m3", "info", "Request cancelled.")}),
     true, "idle", "Tidy the docs", std::nullopt, "Working"},
};

INSTANTIATE_TEST_SUITE_P(Table, GeminiRows, ::testing::ValuesIn(geminiCases), [](const auto& info) { return info.param.name; });

// With no process to be found, the last write decides: a minute later the session counts as
// working, and one second past the quiet window it is closed.
TEST(GeminiSource, WithNoGeminiProcessInSightARecentWriteCountsAsRunning) {
  testing::TempFolder home;
  FakeProc proc;  // no process at all
  const fs::path root = home / ".gemini";
  write(root / "tmp" / "docs" / "chats" / "session-2027-01-02T08-00-9f1c2d3e.jsonl",
        lines(geminiStart({json{{"$set", {{"lastUpdated", stamp}}}}})));
  GeminiSource source(root, proc.path());
  source.update(false);
  EXPECT_EQ(rowsOf(source, now2027 + 60).at(0).status.keyword(), "working");
  EXPECT_EQ(rowsOf(source, now2027 + geminiQuietWindowSeconds + 1).at(0).status.keyword(), "closed");
  // The source names the moment when its answer will change with no file changing, here the end of
  // the window, so that a caller knows when to ask again.
  EXPECT_EQ(source.changesAt(foundation::Date{now2027}), foundation::Date{now2027 + geminiQuietWindowSeconds});
}

// ---- What the three listed sources share ----

struct ListedCase {
  const char* name;
  // Builds the source from its root and its /proc folder, so that the same tests can run over each
  // of the three classes.
  std::function<std::unique_ptr<SessionSource>(const fs::path& root, const fs::path& proc)> make;
  fs::path listed;   // the folder listed for sessions, under the root
  fs::path session;  // a session file, under the root
  fs::path linked;   // another session name, under the root, made a link to a session outside it
  fs::path linkedFolder;  // a folder of sessions, under the root, made a link to one outside it
  fs::path inLinkedFolder;  // a session file in that folder
  std::string lines;
  std::string linkedLines;  // of another session than `lines`
  std::string whose;        // the agent, in the line about a folder that cannot be read
};

// GoogleTest finds this function through the type's namespace and prints the case's name with it;
// without it a failing case would be shown as raw bytes.
void PrintTo(const ListedCase& c, std::ostream* out) { *out << c.name; }

class ListedSources : public ::testing::TestWithParam<ListedCase> {};

// The source made over a root with one session file, with another session name that is a link to a
// session outside the root, and with a folder of sessions that is a link to one outside it.
std::unique_ptr<SessionSource> listedSource(const ListedCase& c, const fs::path& home, const FakeProc& proc) {
  // The root is a subfolder of the scratch folder, which leaves room beside it for the targets
  // that must lie outside.
  const fs::path root = home / "agent";
  write(root / c.session, c.lines);
  // The link leads to a real session file with the same name as the link. If it gives no row, that
  // is because it is a link and not because its target is missing or badly named.
  write(home / "outside" / c.linked.filename(), c.linkedLines);
  fs::create_directories((root / c.linked).parent_path());
  fs::create_symlink(home / "outside" / c.linked.filename(), root / c.linked);
  write(home / "outside-folder" / c.inLinkedFolder, c.linkedLines);
  // The parent of this link was made when the session file was written above, so that write has to
  // come first.
  fs::create_directory_symlink(home / "outside-folder", root / c.linkedFolder);
  return c.make(root, proc.path());
}

// A session file or folder that is a link is not read (an agent never makes one), on the first
// listing and on one after a folder changed.
TEST_P(ListedSources, SkipASessionFileOrFolderThatIsALink) {
  testing::TempFolder home;
  FakeProc proc;
  const auto source = listedSource(GetParam(), home.path(), proc);
  source->update(false);
  EXPECT_EQ(rowsOf(*source).size(), 1u);
  // An empty name reports a change to the folder as a whole, which makes the source list it again
  // instead of reading one file.
  source->noteChange(source->root() / GetParam().linked.parent_path(), "");
  source->update(false);
  EXPECT_EQ(rowsOf(*source).size(), 1u);
  // Passing over a link is not a problem to report, so the message stays empty.
  EXPECT_EQ(source->problem(), "");
}

// A listed folder that cannot be read is said in one line, and once it can be read again the next
// listing finds its sessions.
TEST_P(ListedSources, SayAFolderThatCannotBeReadUntilItCanBe) {
  const ListedCase& c = GetParam();
  // Permissions do not stop root, so the folder would stay readable and the failure could not be
  // produced.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  testing::TempFolder home;
  FakeProc proc;
  const auto source = listedSource(c, home.path(), proc);
  source->update(false);
  // The version is taken after a listing that worked, so that a change below can only come from
  // the one that failed.
  const auto listings = source->foldersVersion();
  const fs::path listed = source->root() / c.listed;
  fs::permissions(listed, fs::perms::none);
  source->noteChange(listed, "");
  source->update(false);
  // Given back before the checks, because the folder is read again below and the scratch folder
  // has to be removed at the end. The message and the rows come from the update already made, so
  // they still show the failure.
  fs::permissions(listed, fs::perms::owner_all);
  EXPECT_EQ(source->problem(),
            "brellan-companion: " + c.whose + " folder " + listed.string() + " cannot be read; its sessions are skipped");
  // The session found by the first listing is gone as well: a folder that cannot be read does not
  // leave its old rows standing.
  EXPECT_EQ(rowsOf(*source).size(), 0u);
  EXPECT_NE(source->foldersVersion(), listings) << "a listing may find other folders";

  source->noteChange(listed, "");
  source->update(false);
  EXPECT_EQ(source->problem(), "");
  EXPECT_EQ(rowsOf(*source).size(), 1u);
}

// Each agent keeps its sessions at another depth. The names of the linked files follow the agent's
// own pattern, so a filter on names would let them through and the link itself has to be noticed.
INSTANTIATE_TEST_SUITE_P(
    Table, ListedSources,
    ::testing::Values(
        ListedCase{"ClaudeCode",
                   [](const fs::path& root, const fs::path& proc) { return std::make_unique<ClaudeCodeSource>(root, proc); },
                   "projects", "projects/-src-api/s1.jsonl", "projects/-src-api/s2.jsonl", "projects/-src-web", "s3.jsonl", lines({prompt("Build")}),
                   lines({prompt("Elsewhere")}), "Claude Code's"},
        ListedCase{"Codex", [](const fs::path& root, const fs::path& proc) { return std::make_unique<CodexSource>(root, proc); },
                   "sessions", "sessions/2027/01/02/rollout-2027-01-02T07-56-40-" + codexId + ".jsonl",
                   "sessions/2027/01/02/rollout-2027-01-02T07-56-41-01a2d566-9958-7010-b6e8-3be44c6e94ea.jsonl",
                   "sessions/2026", "12/31/rollout-2026-12-31T07-56-42-01a2d566-9958-7010-b6e8-3be44c6e94eb.jsonl",
                   lines(codexStart({})), lines(codexStart({})), "Codex's"},
        ListedCase{"Gemini", [](const fs::path& root, const fs::path& proc) { return std::make_unique<GeminiSource>(root, proc); },
                   "tmp", "tmp/docs/chats/session-2027-01-02T08-00-9f1c2d3e.jsonl",
                   "tmp/other/chats/session-2027-01-02T08-01-0a1b2c3d.jsonl", "tmp/linked",
                   "chats/session-2027-01-02T08-02-1a2b3c4d.jsonl", lines(geminiStart({})),
                   lines({json{{"sessionId", "0a1b2c3d-0000-4000-8000-000000000002"}, {"startTime", stamp}, {"kind", "main"}},
                          record("m1", "user", {{{"text", "Elsewhere"}}})}),
                   "Gemini CLI's"}),
    [](const ::testing::TestParamInfo<ListedCase>& info) { return std::string(info.param.name); });

// ---- Following ----

TEST(SourceFollower, PicksUpAnAgentFolderMadeAfterItStartedAndLinesAppendedThere) {
  testing::TempFolder scratch;
  // Neither the agent's folder nor the two above it exist, so at first there is nothing of the
  // source's own to watch.
  const fs::path root = scratch / "not" / "yet" / ".claude";
  AgentSources sources;
  sources.add(std::make_unique<ClaudeCodeSource>(root));
  std::ostringstream log;
  // The log is passed as a stream and so by reference; it is declared before the follower and
  // therefore outlives it.
  SourceFollower follower(sources, std::make_shared<foundation::FixedClock>(foundation::Date{now2027}), log);
  ASSERT_GE(follower.descriptor(), 0);
  follower.start();
  EXPECT_TRUE(sources.rows(foundation::Date{now2027}).empty());
  // Waits for an outcome instead of a fixed time. Up to 50 rounds wait at most 100 ms each for the
  // follower's descriptor and let it work when there is something to read, so a failure takes
  // about 5 seconds and a success ends at once. Several rounds may be needed, as new folders can
  // appear level by level.
  const auto settled = [&](const std::function<bool()>& done) {
    for (int round = 0; round < 50 && !done(); ++round) {
      pollfd ready{follower.descriptor(), POLLIN, 0};
      if (::poll(&ready, 1, 100) > 0) follower.ready();
    }
    return done();
  };
  const fs::path transcript = root / "projects" / "-src-api" / "s1.jsonl";
  // This makes the missing folders and the file in one go, so the follower must also find what was
  // already inside a folder when it noticed it.
  write(transcript, lines({prompt("Made later")}));
  EXPECT_TRUE(settled([&] { return sources.rows(foundation::Date{now2027}).size() == 1; })) << "the new folder was not followed";
  // The second change goes to a file already known, and the new title shows that the appended line
  // was read.
  write(transcript, lines({json{{"type", "custom-title"}, {"customTitle", "Renamed"}}}), true);
  EXPECT_TRUE(settled([&] {
    const auto rows = sources.rows(foundation::Date{now2027});
    return rows.size() == 1 && rows[0].title == "Renamed";
  })) << "the appended line was not read";
}

// ---- Names and pins ----

TEST(AgentNames, PinKeysKeepCopilotsIdsAndSetTheOthersApart) {
  WidgetSnapshot::Session session;
  session.id = "abc";
  // A session that names no agent has the plain id as its key, the same as one marked "copilot".
  // Other agents put their name and a colon in front, so equal ids from two agents do not share a
  // pin.
  EXPECT_EQ(pinKeyOf(session), "abc");
  EXPECT_EQ(pinKeyOf(withAgent(session, "copilot")), "abc");
  EXPECT_EQ(pinKeyOf(withAgent(session, "claude-code")), "claude-code:abc");
  // The note's text looks like an agent member when seen as raw JSON. The answer must be "gemini",
  // from the real member, so a plain search through the text would fail here.
  session.extra = UnknownMembers::fromObject({{"note", ",\"agent\":\"codex\""}, {"agent", "gemini"}});
  EXPECT_EQ(agentOf(session), "gemini");
  std::string problem;
  // A name given twice is kept once, at its first place. An empty name between two commas and an
  // unknown name both refuse the whole list, and the message quotes the unknown one.
  EXPECT_EQ(parseAgentList("codex,gemini,codex", problem), (std::vector<std::string>{"codex", "gemini"}));
  EXPECT_FALSE(parseAgentList("codex,,gemini", problem));
  EXPECT_FALSE(parseAgentList("claude", problem));
  EXPECT_NE(problem.find("'claude'"), std::string::npos);
}


// ---- Rows kept between changes never go stale ----

// The /proc/locks line of a holder of that file's lock.
std::string lockLine(const fs::path& file, pid_t pid) {
  // The file must exist, because the kernel's line names it by device and inode; for a missing
  // file the result is an empty text, which reads as no lock at all.
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return {};
  char line[128];
  std::snprintf(line, sizeof line, "1: FLOCK  ADVISORY  WRITE %d %02x:%02x:%lu 0 EOF\n", static_cast<int>(pid),
                major(status.st_dev), minor(status.st_dev), static_cast<unsigned long>(status.st_ino));
  return line;
}

// The rows are asked for before and after each change with the same source, so an answer kept from
// the first time would be caught.
TEST(KeptRows, ACodexHolderThatEndsOrAThreadResumedUnderAnOldLockFileShowAtOnce) {
  testing::TempFolder root;
  FakeProc proc;
  const fs::path rollout = root / "sessions" / "2027" / "01" / "02" / ("rollout-2027-01-02T07-56-40-" + codexId + ".jsonl");
  write(rollout, lines(codexStart({})));
  const fs::path lock = root / "thread-writer-locks" / (codexId + ".lock");
  write(lock, "");
  proc.locks(lockLine(lock, 779));
  CodexSource source(root.path(), proc.path());
  source.update(false);
  // The turn is open and pid 779 holds the lock, so the thread is working. This also gives the
  // source a row to keep.
  ASSERT_EQ(rowsOf(source).at(0).status.keyword(), "working");
  // Its holder ends (the kernel drops the lock; the file stays): the pidfd's end says so.
  proc.locks("");
  // No file of the agent changed, so without this call the source would have no cause to look at
  // the locks again.
  source.processEnded();
  EXPECT_EQ(rowsOf(source).at(0).status.keyword(), "closed");
  // Another CLI resumes the thread and locks the file that is still there: no lock file changes,
  // but a line written to a thread no one held makes the holders be read again.
  proc.locks(lockLine(lock, 780));
  write(rollout, lines({codexLine("event_msg", {{"type", "task_complete"}, {"turn_id", "1"}})}), true);
  // The name is passed as a view of a temporary string that lives until the end of this statement,
  // so the source can use it during the call but has to copy what it wants to keep.
  source.noteChange(rollout.parent_path(), rollout.filename().native());
  EXPECT_TRUE(source.update(false));
  const auto rows = rowsOf(source);
  // Idle and not closed takes both facts: the new line ended the turn, and the new holder was
  // found.
  EXPECT_EQ(rows.at(0).status.keyword(), "idle");
  EXPECT_EQ(source.processes(), std::vector<pid_t>{780});
}

// The look for a new process may be delayed, so the test accepts an answer at once or, if the row
// is still closed, one after the announced moment.
TEST(KeptRows, AGeminiSessionResumedByANewProcessIsFoundWithinTheSecondAfterItsLine) {
  testing::TempFolder home;
  FakeProc proc;
  const fs::path project = home / "src" / "docs";
  fs::create_directories(project);
  const fs::path root = home / ".gemini";
  write(root / "projects.json", json{{"projects", {{project.string(), "docs"}}}}.dump());
  const fs::path chat = root / "tmp" / "docs" / "chats" / "session-2027-01-02T08-00-9f1c2d3e.jsonl";
  write(chat, lines(geminiStart({})));
  // The test's own pid stands for a process that surely exists while the test runs.
  proc.process(::getpid(), 1, home.path(), "bash");  // some process, none of Gemini's
  GeminiSource source(root, proc.path());
  source.update(false);
  ASSERT_EQ(rowsOf(source).at(0).status.keyword(), "closed");
  // A Gemini CLI starts in the project and resumes the session: its first line.
  fs::remove_all(proc.path() / std::to_string(::getpid()));
  // The same pid now has Gemini's command line and works in the project folder. Its old folder was
  // removed first, as the link to the working folder cannot be made over an existing one.
  proc.process(::getpid(), 1, project, std::string("node\0/opt/gemini/bundle/gemini.js\0", 35));
  write(chat, lines({record("m2", "user", {{{"text", "Go on"}}})}), true);
  source.noteChange(chat.parent_path(), chat.filename().native());
  source.update(false);
  std::string status = rowsOf(source).at(0).status.keyword();
  if (status == "closed") {
    // Looked for at most once a second: the look is announced, and made when its moment has come.
    const auto at = source.changesAt(foundation::Date{now2027});
    ASSERT_TRUE(at.has_value());
    // The announced moment must lie within a second of the time asked about, or the row would stay
    // wrong for longer than intended.
    EXPECT_LE(*at - foundation::Date{now2027}, 1.0);
    // A real wait, slightly over the second, as the source measures this interval without the
    // test's fixed time.
    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    // Nothing was noted in between, so the update has to act on the announced look alone and
    // report that the rows changed.
    EXPECT_TRUE(source.update(false));
    status = rowsOf(source).at(0).status.keyword();
  }
  EXPECT_EQ(status, "working");
  EXPECT_EQ(source.processes(), std::vector<pid_t>{::getpid()});
}

// A source of one session whose process is named but has ended before it could be followed.
class EndedProcessSource final : public SessionSource {
 public:
  explicit EndedProcessSource(pid_t pid) : pid_(pid) {}
  std::string_view agent() const override { return "codex"; }
  const fs::path& root() const override { return root_; }
  SourceCapabilities capabilities() const override { return {}; }
  std::vector<fs::path> watchedFolders() const override { return {}; }
  void noteChange(const fs::path&, std::string_view) override {}
  // Updates report no change, so the call to processEnded is the one thing that can make the row
  // different.
  bool update(bool) override { return false; }
  bool hasSession(const std::string& id) const override { return id == "s"; }
  Liveness liveness(const std::string&, ProcessLiveness&) const override { return ended ? Liveness::dead : Liveness::alive; }
  std::vector<WidgetSnapshot::Session> rows(ProcessLiveness&, foundation::Date) const override {
    WidgetSnapshot::Session row;
    row.id = "s";
    row.status = ended ? SessionStatus::closed : SessionStatus::working;
    return {row};
  }
  // Names the process even after it has been reported as ended. The follower therefore meets the
  // same dead pid again and must remember that it has told the source.
  std::vector<pid_t> processes() const override { return {pid_}; }
  void processEnded() override { ++told; ended = true; }
  // Open to the test, which counts the calls through its own reference to the source.
  int told = 0;
  bool ended = false;

 private:
  pid_t pid_;
  fs::path root_ = "/nonexistent-agent-folder";
};

// A follower that cannot attach to a process because it is already gone must treat that as its
// end, or the row would stay working for good.
TEST(KeptRows, AProcessThatEndedBeforeItWasFollowedIsToldToItsSourceOnce) {
  const pid_t child = ::fork();
  // The child leaves with _exit, which skips the parent's exit handlers and buffered output.
  // Waiting for it below removes its last trace, so the pid no longer names a process when the
  // follower starts.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  AgentSources sources;
  auto owned = std::make_unique<EndedProcessSource>(child);
  // Taken before the pointer is moved into sources. The object itself stays where it is, so the
  // reference holds for as long as sources keeps the source.
  EndedProcessSource& source = *owned;
  sources.add(std::move(owned));
  // Asking once before the follower exists gives sources a row with "working" to keep; the check
  // after start shows that it was replaced.
  EXPECT_EQ(sources.rows(foundation::Date{now2027}).at(0).status.keyword(), "working");
  std::ostringstream log;
  SourceFollower follower(sources, std::make_shared<foundation::FixedClock>(foundation::Date{now2027}), log);
  follower.start();
  EXPECT_EQ(source.told, 1);
  EXPECT_EQ(sources.rows(foundation::Date{now2027}).at(0).status.keyword(), "closed") << "the kept row went stale";
  // Goes through the sources again, which still name the ended process, and the count must stay at
  // one.
  follower.readEverything();
  EXPECT_EQ(source.told, 1) << "told again of a process it was told of";
}

}  // namespace
}  // namespace brellan::companion
