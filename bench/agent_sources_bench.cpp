// The other agents' sources against the floor they cannot beat, in one run:
//   - the first scan of 200 sessions of each agent (Claude Code, Codex CLI, Gemini CLI) against
//     reading the same files whole to nowhere, as `cat ... > /dev/null` does (CPU time), and the
//     four agents' 800 sessions at once (Copilot's too) against cat of all of them;
//   - `brellan-companion run` following the four agents' 800 sessions: its resident memory (target
//     under 15 MB);
//   - one line appended to a session of each agent until the renamed snapshot, against the bare
//     fsync'd replace of the same snapshot (wall time; target 2x or less).
// The folders are made in the working folder (bench/run runs this from build/default/bench).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/process_watch.h"
#include "bench/ratio_reporter.h"
#include "companion/claude_code/claude_code_source.h"
#include "companion/codex/codex_source.h"
#include "companion/copilot/copilot_source.h"
#include "companion/core/session_sources.h"
#include "companion/gemini/gemini_source.h"
#include "platform/foundation/atomic_file.h"
#include "store/shared_files.h"
#include "tests/companion/copilot_fixture.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace brellan;
using namespace brellan::companion;

// The labels that main prints repeat this count as text, "200 sessions" and "800 sessions" for the
// four folders together, so a new value means new labels too.
constexpr int sessionCount = 200;
// Made absolute when the program starts, so the paths handed to the companion process hold
// whatever its working folder is. The four roots are built from it in order of definition, so it
// must stay above them.
const fs::path benchRoot = fs::absolute("agent-sources-bench");
const fs::path claudeRoot = benchRoot / "claude";
const fs::path codexRoot = benchRoot / "codex";
const fs::path geminiRoot = benchRoot / "gemini";
const fs::path copilotRoot = benchRoot / "copilot";

// The time now (less `secondsAgo`), to the millisecond: each appended line's time differs.
std::string nowStamp(int secondsAgo = 0) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Whole seconds are taken off and the milliseconds stay those of the present: 3600 gives the
  // same fraction of a second, one hour earlier.
  const std::time_t seconds = now.tv_sec - secondsAgo;
  char text[40], stamp[64];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", std::gmtime(&seconds));
  // The division cuts the nanoseconds down to 0 to 999 and the format pads them: 7,900,000 ns
  // becomes ".007Z".
  std::snprintf(stamp, sizeof stamp, "%s.%03ldZ", text, now.tv_nsec / 1000000);
  return stamp;
}

// An existing file is emptied first. dump() without an indent escapes line breaks inside strings,
// so each record takes exactly one line.
void writeLines(const fs::path& file, const std::vector<json>& lines) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::trunc);
  for (const json& line : lines) out << line.dump() << '\n';
}

// The stream is closed on return, so the whole line has been handed to the kernel before a caller
// starts to wait for its effect.
void appendLine(const fs::path& file, const json& line) {
  std::ofstream out(file, std::ios::app);
  out << line.dump() << '\n';
}

// Sessions of the shapes the CLIs write, 20 tool calls each with 2 KB of output; Claude Code's also
// carry the long bookkeeping line each of its transcripts has.
fs::path claudeFile(int i) { return claudeRoot / "projects" / ("-src-repo-" + std::to_string(i % 9)) / ("c-" + std::to_string(i) + ".jsonl"); }
// update() replaces keys that are already there, so a timestamp passed in `fields` would be lost.
// A caller that wants another time sets it on the returned object, as the append benchmark does.
json claudeLine(json fields) {
  fields.update({{"timestamp", nowStamp(3600)}, {"cwd", "/src/repo"}, {"isSidechain", false}, {"entrypoint", "cli"}});
  return fields;
}
void makeClaude() {
  for (int i = 0; i < sessionCount; ++i) {
    // The bookkeeping line does not go through claudeLine and so has no timestamp or cwd. A file
    // has 43 lines: these two, 20 calls with two lines each, and the closing one.
    std::vector<json> lines{json{{"type", "api-request-shape"}, {"tools", std::string(40000, 't')}},
                            claudeLine({{"type", "user"}, {"message", {{"content", "Task " + std::to_string(i)}}}})};
    for (int call = 0; call < 20; ++call) {
      const std::string id = "t" + std::to_string(call);
      // The extra pair of braces makes `content` an array holding one object; with one pair fewer
      // it would be the object itself.
      lines.push_back(claudeLine({{"type", "assistant"}, {"message", {{"content", {{{"type", "tool_use"}, {"id", id}, {"name", "Bash"},
                                                                                 {"input", {{"command", "make"}, {"description", "Build"}}}}}}}}}));
      // `tool_use_id` repeats the id of the call just written, which ties the output to it. The
      // ids t0 to t19 are unique within one file only.
      lines.push_back(claudeLine({{"type", "user"}, {"message", {{"content", {{{"type", "tool_result"}, {"tool_use_id", id},
                                                                             {"content", std::string(2000, 'o')}}}}}}}));
    }
    lines.push_back(claudeLine({{"type", "system"}, {"subtype", "turn_duration"}}));
    writeLines(claudeFile(i), lines);
  }
}

// The index is padded to twelve digits, so session 7 ends in "-000000000007". The session_meta
// record has the id "x" in every file, so the file name is what tells two sessions apart.
fs::path codexFile(int i) {
  char id[64];
  std::snprintf(id, sizeof id, "01a2d566-9958-7010-b6e8-%012d", i);
  return codexRoot / "sessions" / "2027" / "01" / "02" / (std::string("rollout-2027-01-02T07-56-40-") + id + ".jsonl");
}
json codexLine(const std::string& type, json payload) { return json{{"timestamp", nowStamp(3600)}, {"type", type}, {"payload", payload}}; }
void makeCodex() {
  for (int i = 0; i < sessionCount; ++i) {
    std::vector<json> lines{codexLine("session_meta", {{"id", "x"}, {"cwd", "/src/repo"}, {"base_instructions", std::string(20000, 'b')}}),
                            codexLine("response_item", {{"type", "message"}, {"role", "user"}, {"content", {{{"type", "input_text"}, {"text", "Task"}}}}}),
                            codexLine("event_msg", {{"type", "task_started"}})};
    for (int call = 0; call < 20; ++call) {
      const std::string id = "c" + std::to_string(call);
      // `arguments` is JSON text inside a string, not a nested object: the inner dump() makes
      // {"cmd":"make"}, and writing the line escapes its quotes once more.
      lines.push_back(codexLine("response_item", {{"type", "function_call"}, {"name", "exec_command"}, {"call_id", id},
                                                  {"arguments", json{{"cmd", "make"}}.dump()}}));
      lines.push_back(codexLine("response_item", {{"type", "function_call_output"}, {"call_id", id}, {"output", std::string(2000, 'o')}}));
    }
    lines.push_back(codexLine("event_msg", {{"type", "task_complete"}}));
    writeLines(codexFile(i), lines);
  }
}

fs::path geminiFile(int i) {
  // Adding the index to 10000000 keeps the last part eight digits long for every session: 7 gives
  // 10000007. The remainder by 9 spreads the files over nine project folders, so session 20 lies
  // in repo-2.
  return geminiRoot / "tmp" / ("repo-" + std::to_string(i % 9)) / "chats" / ("session-2027-01-02T08-00-" + std::to_string(10000000 + i) + ".jsonl");
}
void makeGemini() {
  for (int i = 0; i < sessionCount; ++i) {
    std::vector<json> lines{json{{"sessionId", "g-" + std::to_string(i)}, {"startTime", nowStamp(3600)}, {"kind", "main"}},
                            json{{"id", "m0"}, {"timestamp", nowStamp(3600)}, {"type", "user"}, {"content", {{{"text", "Task"}}}}}};
    for (int call = 0; call < 20; ++call) {
      // Counting starts at m1 because the user's message above already has m0.
      const std::string id = "m" + std::to_string(call + 1);
      json record{{"id", id}, {"timestamp", nowStamp(3600)}, {"type", "gemini"}, {"content", ""},
                  {"toolCalls", {{{"id", "k"}, {"name", "run_shell_command"}, {"args", {{"command", "make"}}}, {"status", "scheduled"}}}}};
      // push_back stores a copy, so the changes to `record` below leave this "scheduled" line as
      // it is.
      lines.push_back(record);
      record["toolCalls"][0]["status"] = "success";
      record["toolCalls"][0]["result"] = std::string(2000, 'o');
      lines.push_back(record);  // the same id again: the last record wins
      lines.push_back(json{{"$set", {{"lastUpdated", nowStamp(3600)}}}});
    }
    writeLines(geminiFile(i), lines);
  }
}

void makeCopilot() {
  using namespace brellan::companion::fixture;
  for (int i = 0; i < sessionCount; ++i) {
    const SessionFolder session(copilotRoot / "session-state" / ("s" + std::to_string(i)));
    // The folder has to exist before writeLog puts the log into it.
    fs::create_directories(session.path());
    std::vector<std::string> lines{sessionStart("octo/repo"), userMessage("Task " + std::to_string(i))};
    for (int call = 0; call < 20; ++call) {
      lines.push_back(toolStart("c" + std::to_string(call), "bash", {{"command", "make"}}));
      // The result carries the same "c" number as the toolStart before it, so each call has its
      // own output.
      lines.push_back(eventLine("tool.execution_complete", {{"toolCallId", "c" + std::to_string(call)}, {"result", std::string(2000, 'o')}},
                                defaultTimestamp));
    }
    session.writeLog(lines);
  }
}

// Every benchmark calls this before its timed loop, so a filtered run of just one still finds its
// files. Only the first call builds: a later remove_all would delete the container and the state
// folder of a running companion, which lie below the same root.
void makeFolders() {
  static bool made = false;
  if (made) return;
  made = true;
  fs::remove_all(benchRoot);
  makeClaude();
  makeCodex();
  makeGemini();
  makeCopilot();
}

// Reads every regular file below `root` whole, to nowhere.
std::uint64_t catAll(const fs::path& root) {
  std::uint64_t bytes = 0;
  // One buffer serves all files. A generated session is far smaller than 256 KB, so it takes one
  // read for its data and one that returns 0 at the end.
  std::vector<char> buffer(256 * 1024);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) bytes += static_cast<std::uint64_t>(got);
    ::close(fd);
  }
  // The sum gives the caller a result to pass to DoNotOptimize.
  return bytes;
}

template <class Source>
void firstScan(benchmark::State& state, const fs::path& root) {
  makeFolders();
  for (auto _ : state) {
    // A new source in each iteration makes every pass a first scan. Built once outside the loop,
    // it would keep what it had learned, and later passes would time a rescan.
    Source source(root);
    source.update(false);
    ProcessLiveness processes;
    benchmark::DoNotOptimize(source.rows(processes, foundation::Date{0}));
  }
}

void BM_FirstScan_ClaudeCode(benchmark::State& state) { firstScan<ClaudeCodeSource>(state, claudeRoot); }
void BM_FirstScan_Codex(benchmark::State& state) { firstScan<CodexSource>(state, codexRoot); }
void BM_FirstScan_Gemini(benchmark::State& state) { firstScan<GeminiSource>(state, geminiRoot); }
void BM_Cat_ClaudeCode(benchmark::State& state) { makeFolders(); for (auto _ : state) benchmark::DoNotOptimize(catAll(claudeRoot)); }
void BM_Cat_Codex(benchmark::State& state) { makeFolders(); for (auto _ : state) benchmark::DoNotOptimize(catAll(codexRoot)); }
void BM_Cat_Gemini(benchmark::State& state) { makeFolders(); for (auto _ : state) benchmark::DoNotOptimize(catAll(geminiRoot)); }

void BM_FirstScan_AllFour(benchmark::State& state) {
  makeFolders();
  for (auto _ : state) {
    // New for each iteration, as in firstScan, so that nothing read in one pass helps the next.
    AgentSources agents;
    agents.add(std::make_unique<CopilotSource>(copilotRoot));
    agents.add(std::make_unique<ClaudeCodeSource>(claudeRoot));
    agents.add(std::make_unique<CodexSource>(codexRoot));
    agents.add(std::make_unique<GeminiSource>(geminiRoot));
    // Messages of the update go to memory and do not mix with the benchmark's own output.
    std::ostringstream log;
    agents.update(false, log);
    const ListingRules rules{foundation::Date{0}, 1e12};
    benchmark::DoNotOptimize(snapshotOfSources(agents, {}, rules));
  }
}
// This walks everything below benchRoot, so it has to run before the following companion puts its
// container and state there. The order of registration, with the append benchmarks last, sees to
// that.
void BM_Cat_AllFour(benchmark::State& state) { makeFolders(); for (auto _ : state) benchmark::DoNotOptimize(catAll(benchRoot)); }

// main builds these names from a prefix and the agent's name to find the two sides of a ratio, so
// a renamed function must be renamed there as well.
BENCHMARK(BM_FirstScan_ClaudeCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cat_ClaudeCode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScan_Codex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cat_Codex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScan_Gemini)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cat_Gemini)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstScan_AllFour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cat_AllFour)->Unit(benchmark::kMillisecond);

// `run` following the four folders, with an inotify watch on the container for the renamed snapshot.
class FollowingCompanion {
 public:
  FollowingCompanion() {
    // The container must exist before a watch can be put on it, and the watch is set before the
    // fork, so even a very early rename waits in the queue.
    fs::create_directories(container_);
    watch_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ::inotify_add_watch(watch_, container_.c_str(), IN_MOVED_TO);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setenv("XDG_STATE_HOME", (benchRoot / "state").c_str(), 1);
      // These strings keep the characters alive that execl is given by pointer. If execl fails,
      // the child leaves with _exit, which skips the exit handlers and static destructors it
      // inherited from the parent.
      const std::string copilot = copilotRoot.string(), claude = claudeRoot.string(), codex = codexRoot.string(),
                        gemini = geminiRoot.string(), container = container_.string();
      ::execl(BRELLAN_COMPANION_PROGRAM, BRELLAN_COMPANION_PROGRAM, "run", "--no-notify", "--copilot-home", copilot.c_str(),
              "--claude-home", claude.c_str(), "--codex-home", codex.c_str(), "--gemini-home", gemini.c_str(), "--container",
              container.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Taking the first snapshot's event here keeps it from being mistaken for the answer to the
    // first appended line.
    started_ = waitForSnapshot();
  }
  // Runs at normal program exit, as the one instance is a static. waitpid after the signal
  // collects the child, so none is left behind.
  ~FollowingCompanion() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    ::close(watch_);
  }
  bool started() const { return started_; }
  pid_t pid() const { return pid_; }
  const fs::path& container() const { return container_; }

  bool waitForSnapshot() const {
    return brellan::bench::waitForName(watch_, snapshotFileName, 10000);
  }

 private:
  fs::path container_ = benchRoot / "container";
  int watch_ = -1;
  pid_t pid_ = -1;
  bool started_ = false;
};

FollowingCompanion& followingCompanion() {
  // The folders come first, since constructing the companion starts it on them. The append
  // benchmarks, the bare replace and main's memory figures all share this one process.
  makeFolders();
  static FollowingCompanion running;
  return running;
}

// Each appended line moves its session to the top of the listing (a newer time), so each changes the snapshot.
template <class Append>
void appendedLine(benchmark::State& state, Append append) {
  // The first call starts the companion, outside the timed loop; each iteration then times the
  // append and the wait together.
  FollowingCompanion& running = followingCompanion();
  long count = 0;
  for (auto _ : state) {
    append(++count);
    if (!running.waitForSnapshot()) {
      state.SkipWithError("the companion wrote no snapshot");
      // SkipWithError does not leave a range-based loop by itself, so the break is needed.
      break;
    }
  }
}

void BM_AppendedLine_ClaudeCode(benchmark::State& state) {
  appendedLine(state, [](long n) {
    // The count starts at 1, so 100 iterations append one line each to sessions 1 to 100.
    json line = claudeLine({{"type", "user"}, {"message", {{"content", "More " + std::to_string(n)}}}});
    // Replaces the time an hour back that claudeLine has set; without a newer one the session
    // would not move up the listing.
    line["timestamp"] = nowStamp();
    appendLine(claudeFile(n % sessionCount), line);
  });
}
void BM_AppendedLine_Codex(benchmark::State& state) {
  appendedLine(state, [](long n) {
    json line = codexLine("event_msg", {{"type", "task_started"}});
    line["timestamp"] = nowStamp();
    line["ordinal"] = n;
    appendLine(codexFile(n % sessionCount), line);
  });
}
void BM_AppendedLine_Gemini(benchmark::State& state) {
  appendedLine(state, [](long n) {
    // Only a `$set` record is appended, with no message: its new lastUpdated is what moves the
    // session.
    appendLine(geminiFile(n % sessionCount), json{{"$set", {{"lastUpdated", nowStamp()}, {"n", n}}}});
  });
}
void BM_BareReplaceOfTheSnapshot(benchmark::State& state) {
  FollowingCompanion& running = followingCompanion();
  // The same folder, and so the same disk, as the real snapshot, but another name, so the
  // companion's own file is left alone.
  const fs::path file = running.container() / "bare-snapshot.json";
  std::ifstream in(running.container() / snapshotFileName);
  // Read once before timing. This benchmark is registered after the appends, so in a full run the
  // bytes are those of the snapshot they left.
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  for (auto _ : state) benchmark::DoNotOptimize(foundation::replaceFileAtomically(file, bytes));
}

// The work happens in another process, so only real time shows it. UseRealTime and Iterations(100)
// also add "/iterations:100/real_time" to the name, which main spells out; change both together.
BENCHMARK(BM_AppendedLine_ClaudeCode)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_AppendedLine_Codex)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_AppendedLine_Gemini)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(100);
BENCHMARK(BM_BareReplaceOfTheSnapshot)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
  return brellan::bench::runThenPrintRatios(argc, argv, [](const brellan::bench::RatioReporter& reporter) {
    for (const char* agent : {"ClaudeCode", "Codex", "Gemini", "AllFour"}) {
      reporter.printRatio(std::string("first scan of 200 sessions / cat, ") + agent, std::string("BM_FirstScan_") + agent,
                          std::string("BM_Cat_") + agent);
    }
    // "AllFour" is absent here because it has no append benchmark.
    for (const char* agent : {"ClaudeCode", "Codex", "Gemini"}) {
      reporter.printWallRatio(std::string("appended line to renamed snapshot / bare replace, ") + agent,
                              std::string("BM_AppendedLine_") + agent + "/iterations:100/real_time",
                              "BM_BareReplaceOfTheSnapshot/iterations:100/real_time");
    }
    // If a filter left out the benchmarks that use the companion, this call makes the folders and
    // starts it now.
    FollowingCompanion& running = followingCompanion();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // The kernel gives both fields in kB, so 10240 prints as 10.0 MB. VmRSS is the present size
    // and VmHWM the highest so far, which includes the appends if they ran.
    std::printf("%-58s %8.1f MB  (peak %.1f MB; 800 sessions, target < 15 MB)\n", "run following four agents: resident memory",
                bench::statusField(running.pid(), "VmRSS") / 1024.0, bench::statusField(running.pid(), "VmHWM") / 1024.0);
    // started() tells only whether the wait in the constructor succeeded; later snapshots do not
    // change it.
    std::printf("%-58s %8s\n", "run following four agents: first snapshot", running.started() ? "written" : "NOT WRITTEN");
  });
}
