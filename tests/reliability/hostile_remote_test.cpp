// Hostile remote machines, through the real program: a `run` whose remote's command= prints a bad
// stream. Each row says what the local companion must make of it (the remote rows it lists, what
// it says on stderr) and holds it to bounds: it never ends, stays within its memory, and still
// follows a local session added while the stream goes on.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "companion/remote/remote_stream.h"
#include "tests/companion/copilot_fixture.h"
#include "tests/companion/remote_fixture.h"
#include "tests/companion/snapshot_watch.h"
#include "tests/reliability/companion_run.h"

namespace brellan::reliability {
namespace {

namespace fs = std::filesystem;
using namespace companion::fixture;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The companion is launched with this instant and line() stamps it as savedAt by default, so the
// two machines' clocks agree unless a row says otherwise.
constexpr double localNow = defaultInstant + 600;

json session(const std::string& id, const std::string& title, double updatedAt) {
  return json{{"id", id},       {"title", title}, {"repo", "web"}, {"status", "working"}, {"activity", "Editing"},
              {"done", 0},      {"total", 0},     {"updatedAt", updatedAt}};
}

// One stream line: dump() without an indent puts no newline inside the JSON, so the appended one
// is the only terminator. updatedAt and savedAt are both readings of the remote's clock.
std::string line(const json& sessions, double savedAt = localNow) {
  return json{{"sessions", sessions}, {"savedAt", savedAt}, {companion::remoteStreamKey, 1}, {"machine", "m"}}.dump() +
         "\n";
}

std::string goodLine() { return line(json::array({session("a", "Good", localNow - 60)})); }

struct HostileStream {
  // Also the gtest parameter name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // What the remote prints, as a shell script; STREAM stands for a file the row writes first.
  std::function<std::string()> stream;
  // Run by sh -c after each STREAM and GOOD in it is replaced, so neither word can serve another
  // purpose here. Ending in exec sleep 60 keeps the connection open once the text is out.
  const char* script;
  std::set<std::string> rows;  // the remote's rows listed at the end
  const char* said;            // a part of what stderr must say; "" for nothing
  // Written to the quiet-after setting. The two rows whose stream never completes a line lower it
  // to 1.5, so that the remote is reported down well within the 30 s wait for the message.
  double quietAfter = 30;
  // A check of the snapshot that lists `rows`; may be empty.
  std::function<void(const WidgetSnapshot&)> check = {};
};

// Remote rows are told from local ones by the slash in their id: "m/a" is kept, "l1" is not.
std::set<std::string> remoteRows(const WidgetSnapshot& snapshot) {
  std::set<std::string> ids;
  for (const auto& row : snapshot.sessions) {
    if (row.id.find('/') != std::string::npos) ids.insert(row.id);
  }
  return ids;
}

// Polls until the text appears. On a timeout it returns what was last read, so the caller must
// search again and can print what was said instead.
std::string waitForSaid(const fs::path& errFile, const std::string& text, std::chrono::seconds deadline) {
  const auto end = Clock::now() + deadline;
  std::string err;
  while (Clock::now() < end) {
    err = testing::readFile(errFile).value_or("");
    if (err.find(text) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return err;
}

class HostileRemoteTest : public ::testing::TestWithParam<HostileStream> {};

TEST_P(HostileRemoteTest, TheLocalCompanionStaysBoundedAndFollowing) {
  const HostileStream& row = GetParam();
  RemoteRun run(BRELLAN_REAL_COMPANION);
  const fs::path stream = run.scratch() / "stream";
  // A row without a generator gets an empty file, since calling an empty std::function would
  // throw.
  testing::writeFile(stream, row.stream ? row.stream() : std::string());
  std::string script = row.script;
  // Each search starts again from the beginning, so the loop ends only because the quoted path
  // does not contain the token; the file's own name is lowercase.
  for (std::size_t at; (at = script.find("STREAM")) != std::string::npos;) script.replace(at, 6, shellQuoted(stream.string()));
  std::string good = goodLine();
  // The script's printf adds the newline back. The title "Good" does not match the case-sensitive
  // search for GOOD below.
  good.pop_back();
  for (std::size_t at; (at = script.find("GOOD")) != std::string::npos;) script.replace(at, 4, shellQuoted(good));
  // Quoted a second time: the inner quotes protect the path and the JSON inside the script, the
  // outer ones make the whole script a single argument of sh -c.
  run.writeSettings("[remote m]\ncommand=sh -c " + shellQuoted(script) + "\nkeep-for=1\nretry-max=5\nquiet-after=" +
                    std::to_string(row.quietAfter) + "\n");
  SessionFolder local(run.localHome() / "session-state" / "l1");
  fs::create_directories(local.path());
  local.writeLog({sessionStart(), userMessage("Local work"), turnStart(), turnEnd()});
  // The pid is this test's own, a process certain to be alive for the whole run.
  local.addLock(::getpid());

  SnapshotWatch watch(run.container());
  const auto started = startCompanion(run.launch(localNow), run.scratch());
  // Comes before the wait on the snapshot: where no remote rows are expected, that condition can
  // hold before the stream has been read at all, and only the message shows that it was dealt
  // with.
  if (*row.said != '\0') {
    const std::string err = waitForSaid(started.errFile, row.said, std::chrono::seconds(30));
    EXPECT_NE(err.find(row.said), std::string::npos) << row.name << " said:\n" << err;
  }
  // The set must match exactly, in the same snapshot that lists the local session; an extra remote
  // row fails as much as a missing one.
  const auto listed = watch.waitFor([&](const WidgetSnapshot& s) { return rowIn(s, "l1") && remoteRows(s) == row.rows; },
                                    std::chrono::seconds(30));
  ASSERT_TRUE(listed) << row.name << ": the remote rows listed were not as expected";
  if (row.check) row.check(*listed);

  // The stream goes on, and a local session added meanwhile is still followed.
  SessionFolder added(run.localHome() / "session-state" / "l2");
  fs::create_directories(added.path());
  added.writeLog({sessionStart(), userMessage("Added later"), turnStart()});
  added.addLock(::getpid());
  EXPECT_TRUE(watch.waitFor([](const WidgetSnapshot& s) { return rowIn(s, "l2") != nullptr; }, std::chrono::seconds(30)))
      << row.name << ": a local change was not followed";

  // Checked before the signal, so that a companion that ended by itself is not taken for one that
  // obeyed SIGTERM.
  EXPECT_TRUE(stillRunning(started)) << row.name;
  const auto outcome = signalAndFinish(started, SIGTERM, 30);
  EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << row.name << ": " << outcome.err.substr(0, 2000);
  // Sanitizers add memory of their own, so the bound holds for plain builds only. The division
  // rounds down: 40959 KB counts as 39 and passes, 40960 KB fails.
  if (!sanitizedBuild) {
    EXPECT_LT(outcome.peakKilobytes / 1024, 40) << row.name;
  }
  // Refusals are said once per connection, never a line per bad line.
  EXPECT_LT(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 12) << row.name << ":\n" << outcome.err;
  std::printf("[figure] hostile_remote.%s peak_mb=%ld cpu_s=%.2f\n", row.name, outcome.peakKilobytes / 1024,
              outcome.cpuSeconds);
}

// Every line changes the title of the same session, from t0 to t19999, so one row takes 20000
// updates.
std::string flood() {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += line(json::array({session("a", "t" + std::to_string(i), localNow - 1)}));
  return text;
}

std::string manySessions(int count) {
  json sessions = json::array();
  for (int i = 0; i < count; ++i) {
    // Each session is a second older than the one before, which makes s0 the most recent.
    json one = session("s" + std::to_string(i), "x", localNow - 1000 - i);
    one["status"] = "idle";
    sessions.push_back(std::move(one));
  }
  return line(sessions);
}

std::set<std::string> fortyNineRows() {
  // Fifty in all: the local session is listed first (it is the most recent), then 49 of the machine's.
  std::set<std::string> ids;
  // The most recent 49 are s0 to s48; the rest of the 200 sent find no place.
  for (int i = 0; i < 49; ++i) ids.insert("m/s" + std::to_string(i));
  return ids;
}

// Several rows sit at a limit or test recovery: 201 sessions are refused whole while 200 are
// taken, and in huge_line the good line after 10 MiB without a newline must still be read.
const HostileStream streams[] = {
    {"huge_line", [] { return std::string(10 * 1024 * 1024, 'x') + "\n" + goodLine(); }, "cat STREAM; exec sleep 60",
     {"m/a"}, "a line longer than 512 KiB was refused"},
    {"endless_line", {}, "tr '\\000' x < /dev/zero", {}, "remote m is down", 1.5},
    {"never_ends_a_line", [] { return std::string("{\"sessions\":["); }, "cat STREAM; exec sleep 60", {},
     "remote m is down: it has sent no line", 1.5},
    {"bad_json", [] { return std::string("{not json\n"); }, "cat STREAM; exec sleep 60", {},
     "a line was refused (not a snapshot line"},
    {"bad_then_good", [] { return std::string("[]\n"); }, "cat STREAM; sleep 0.3; printf '%s\\n' GOOD; exec sleep 60",
     {"m/a"}, "a line was refused (not a snapshot line"},
    {"later_version",
     [] {
       return json{{"sessions", json::array()}, {"savedAt", localNow}, {companion::remoteStreamKey, 2}}.dump() + "\n";
     },
     "cat STREAM; exec sleep 60", {}, "stream version 2 is not understood"},
    {"id_leading_out", [] { return line(json::array({session("../../etc", "x", localNow)})); },
     "cat STREAM; exec sleep 60", {}, "a session id that is not a plain name"},
    {"far_future_clock", [] { return line(json::array({session("a", "Future", 1e12 - 60)}), 1e12); },
     "cat STREAM; exec sleep 60", {"m/a"}, "",
     30,
     [](const WidgetSnapshot& s) {
       // The remote's clock reads 1e12 and the session is 60 s older, so its age is carried over
       // to the local clock: localNow - 60. The tolerance leaves room for rounding, as doubles
       // near 1e12 lie about 0.0001 apart.
       EXPECT_NEAR(rowIn(s, "m/a")->updatedAt.secondsSinceReferenceDate, localNow - 60, 1e-3);
     }},
    {"flood_of_changes", flood, "cat STREAM; exec sleep 60", {"m/a"}, "", 30,
     [](const WidgetSnapshot& s) { EXPECT_EQ(rowIn(s, "m/a")->title, "t19999"); }},
    {"too_many_sessions", [] { return manySessions(201); }, "cat STREAM; exec sleep 60", {}, "more than 200 sessions"},
    {"fifty_listed_in_all", [] { return manySessions(200); }, "cat STREAM; exec sleep 60", fortyNineRows(), ""},
    {"stderr_flood_then_exit", {}, "yes 'no route to host' | head -n 1000000 >&2; exit 3", {},
     "remote m is down: sh exited with status 3: no route to host"},
    {"no_such_program", {}, "exec /nonexistent/brellan-remote", {}, "remote m is down: sh exited with status 127"},
};

INSTANTIATE_TEST_SUITE_P(Streams, HostileRemoteTest, ::testing::ValuesIn(streams),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan::reliability
