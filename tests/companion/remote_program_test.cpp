// brellan-companion with remote machines, through the real program: `run` follows remotes whose
// command= is `serve --stdio` of the same program over its own fixture Copilot folder. Their rows
// appear named by machine, a pin press reaches the machine that owns the session, a remote that
// goes away keeps its rows for keep-for and is then said to be down, with the command's exit and
// last stderr line, and a remote that comes back is listed again.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include "companion/core/pin_state.h"
#include "tests/companion/copilot_fixture.h"
#include "tests/companion/remote_fixture.h"
#include "tests/companion/snapshot_watch.h"

namespace brellan::companion {
namespace {

namespace fs = std::filesystem;
using namespace fixture;
using Clock = std::chrono::steady_clock;

const WidgetSnapshot::Session* machineRow(const WidgetSnapshot& snapshot, const std::string& id) {
  return rowIn(snapshot, id);
}

// Gives an empty string for a row without a machine, which is how a local row shows. The check
// must come first, since operator[] on a const JSON object may not be asked for a missing key.
std::string machineOf(const WidgetSnapshot::Session& row) {
  const auto extra = row.extra.toObject();
  return extra.contains("machine") ? extra["machine"].get<std::string>() : "";
}

// Reads a pid that a command wrote to a file, waiting for it to be there.
pid_t waitForPid(const fs::path& file) {
  const auto end = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < end) {
    // The shell creates the file before echo writes to it, so an empty file means the pid is still
    // to come.
    if (const auto text = testing::readFile(file); text && !text->empty()) return std::stoi(*text);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

// Sets up two machines in one: run_ is the local side with session l1, remote_ the far side with
// r1. run_ is declared first because remoteState_ and watch_ take their paths from it.
class RemoteProgramTest : public ::testing::Test {
 protected:
  RemoteRun run_{BRELLAN_COMPANION_PROGRAM};
  CopilotHome remote_;
  // This folder is not created here. The last test relies on that when it checks that serving
  // alone leaves nothing behind.
  fs::path remoteState_ = run_.scratch() / "remote-state";
  SnapshotWatch watch_{run_.container()};

  void SetUp() override {
    idleSession(remote_, "r1");
    fs::create_directories(run_.localHome() / "session-state" / "l1");
    SessionFolder local(run_.localHome() / "session-state" / "l1");
    local.writeLog({sessionStart(), userMessage("Local work"), turnStart(), turnEnd()});
    // The lock names this test process, which is sure to be alive for as long as the test runs.
    local.addLock(::getpid());
  }
};

TEST_F(RemoteProgramTest, RowsAppearNamedByMachineAndAPressReachesTheMachine) {
  run_.writeSettings("[remote far]\ncommand=" + shellCommand(run_.serveWords(remote_.home(), remoteState_, "far.lan")) +
                     "\n");
  const auto started = reliability::startCompanion(run_.launch(), run_.scratch());
  // Both rows must be in the same snapshot, so remote rows that replaced the local ones would not
  // pass.
  const auto both = watch_.waitFor([](const WidgetSnapshot& s) { return rowIn(s, "l1") && rowIn(s, "far/r1"); });
  ASSERT_TRUE(both) << "the remote's rows never appeared";
  // The name comes from the settings section, not from the "far.lan" that the remote is told to
  // call itself.
  EXPECT_EQ(machineOf(*machineRow(*both, "far/r1")), "far");
  EXPECT_EQ(machineOf(*machineRow(*both, "l1")), "");

  run_.press({"far/r1"});
  const auto pinned = watch_.waitFor([](const WidgetSnapshot& s) {
    const auto* row = rowIn(s, "far/r1");
    return row && row->pinned.value_or(false);
  });
  ASSERT_TRUE(pinned) << "the press never showed";
  // The pin is the machine's own: saved there, never in the local pin state.
  const auto end = Clock::now() + std::chrono::seconds(10);
  // The snapshot and the pin file are written by different processes, so the file is polled rather
  // than read once. The far side saves the plain id r1, without the "far/" of the local list.
  while (Clock::now() < end && !loadPinState(remoteState_ / "brellan-companion" / "pins.json").pinned.count("r1")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(loadPinState(remoteState_ / "brellan-companion" / "pins.json").pinned, (std::set<std::string>{"r1"}));
  EXPECT_TRUE(loadPinState(run_.localPins()).pinned.empty());
  // The press was drained like a local one.
  run_.press({"far/r1"});
  // A second press unpins again. If the first were still waiting to be applied, the two presses
  // would not add up to this.
  EXPECT_TRUE(watch_.waitFor([](const WidgetSnapshot& s) {
    const auto* row = rowIn(s, "far/r1");
    return row && !row->pinned.value_or(false);
  }));

  const auto listed = reliability::runCompanion(run_.remotesCommand(), run_.scratch());
  EXPECT_EQ(listed.exitCode, 0) << listed.err;
  // The fields are separated by tabs. The search stops after "last line " because what follows
  // depends on the time of the run.
  EXPECT_NE(listed.out.find("far\tconnected\t1 session\tlast line "), std::string::npos) << listed.out;

  const auto outcome = reliability::signalAndFinish(started, SIGTERM, 20);
  EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
}

TEST_F(RemoteProgramTest, AnAbsentRemoteKeepsItsRowsForKeepForThenIsSaidDownAndComesBack) {
  const fs::path reachable = run_.scratch() / "reachable";
  // The shell writes its own pid and then execs env, which execs the program in turn. The pid
  // stays the same throughout, so killing it ends the serving process itself.
  const fs::path pidFile = run_.scratch() / "serve.pid";
  testing::writeFile(reachable, "");
  // Stands for a connection: it fails with a message while `reachable` is missing.
  const std::string script = "[ -e " + shellQuoted(reachable.string()) +
                             " ] || { echo 'ssh: connect to host far port 22: Connection refused' >&2; exit 255; }; "
                             "echo $$ > " + shellQuoted(pidFile.string()) + "; exec " +
                             shellCommand(run_.serveWords(remote_.home(), remoteState_, "far"));
  // The script is quoted as one word for the settings file, on top of the quoting inside it that
  // sh undoes later. The short times let the rows expire and the retries follow within the test.
  run_.writeSettings("[remote far]\ncommand=sh -c " + shellQuoted(script) + "\nkeep-for=1.5\nretry-max=0.5\n");
  const auto started = reliability::startCompanion(run_.launch(), run_.scratch());
  ASSERT_TRUE(watch_.waitFor([](const WidgetSnapshot& s) { return rowIn(s, "far/r1") != nullptr; }));

  // Must come before the kill: with the file still there, a quick retry would connect again and
  // the rows would not go away.
  fs::remove(reachable);
  const pid_t serve = waitForPid(pidFile);
  // waitForPid gives -1 when it runs out of time, and kill with -1 would signal every process the
  // user may signal.
  ASSERT_GT(serve, 0);
  ASSERT_EQ(::kill(serve, SIGKILL), 0);
  const auto away = Clock::now();
  const auto gone = watch_.waitFor([](const WidgetSnapshot& s) { return !rowIn(s, "far/r1") && rowIn(s, "l1"); });
  ASSERT_TRUE(gone) << "the rows of a remote away stayed";
  // keep-for is 1.5 s. The bound is 100 ms lower because the test and the companion do not start
  // counting at the same instant.
  EXPECT_GE(Clock::now() - away, std::chrono::milliseconds(1400)) << "dropped before keep-for";

  auto listed = reliability::runCompanion(run_.remotesCommand(), run_.scratch());
  EXPECT_NE(listed.out.find("far\tfailed: sh exited with status 255: ssh: connect to host far port 22: Connection refused"
                            "\t0 sessions\tlast line "),
            std::string::npos)
      << listed.out;

  fs::remove(pidFile);
  // The next retry finds the file and gets through; retry-max=0.5 keeps the wait for it short.
  testing::writeFile(reachable, "");
  ASSERT_TRUE(watch_.waitFor([](const WidgetSnapshot& s) { return rowIn(s, "far/r1") != nullptr; }))
      << "the remote never came back";
  listed = reliability::runCompanion(run_.remotesCommand(), run_.scratch());
  EXPECT_NE(listed.out.find("far\tconnected"), std::string::npos) << listed.out;

  const auto outcome = reliability::signalAndFinish(started, SIGTERM, 20);
  EXPECT_TRUE(outcome.exited && outcome.exitCode == 0);
  // Said once, while it was down, and once when it came back.
  const std::string down = "brellan-companion: remote far is down: sh exited with status 255: ssh: connect to host far "
                           "port 22: Connection refused; its sessions are no longer listed\n";
  // The whole of stderr is compared, so a message for each failed retry would fail here.
  EXPECT_EQ(outcome.err, down + "brellan-companion: remote far is back\n");
}

TEST_F(RemoteProgramTest, AnotherAgentsSessionComesWithItsAgentAndIsPinnedByIt) {
  // A Claude Code transcript written a minute ago on the far side.
  char stamp[32];
  const std::time_t written = std::time(nullptr) - 60;
  // gmtime matches the Z in the format, which marks the time as UTC; local time would shift the
  // session by the zone's offset.
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S.000Z", std::gmtime(&written));
  const fs::path claude = run_.scratch() / "remote-claude";
  fs::create_directories(claude / "projects" / "-src-api");
  const nlohmann::json line{{"type", "user"},        {"message", {{"role", "user"}, {"content", "Fix the API"}}},
                            {"timestamp", stamp},     {"cwd", "/src/api"},
                            {"sessionId", "s1"},      {"isSidechain", false},
                            {"entrypoint", "cli"}};
  testing::writeFile(claude / "projects" / "-src-api" / "s1.jsonl", line.dump() + "\n");
  run_.writeSettings("[remote far]\ncommand=" +
                     shellCommand(run_.serveWords(remote_.home(), remoteState_, "far",
                                                  {"--agents", "copilot,claude-code", "--claude-home", claude.string()})) +
                     "\n");
  const auto started = reliability::startCompanion(run_.launch(), run_.scratch());
  // r1 must be there as well: naming the agents adds Claude Code sessions beside the Copilot ones.
  const auto listed = watch_.waitFor([](const WidgetSnapshot& s) { return rowIn(s, "far/s1") && rowIn(s, "far/r1"); });
  ASSERT_TRUE(listed) << "the far side's Claude Code session never appeared";
  const auto extra = rowIn(*listed, "far/s1")->extra.toObject();
  EXPECT_EQ(extra.value("machine", ""), "far");
  EXPECT_EQ(extra.value("agent", ""), "claude-code");

  run_.press({"far/s1"});
  const fs::path remotePins = remoteState_ / "brellan-companion" / "pins.json";
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < end && loadPinState(remotePins).pinned.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The id is translated on the way: far/s1 loses the machine's name when it is sent, and the far
  // side saves it with the agent in front. A Copilot session is saved there without such a prefix,
  // as r1 in the first test.
  EXPECT_EQ(loadPinState(remotePins).pinned, (std::set<std::string>{"claude-code:s1"}));
  EXPECT_TRUE(watch_.waitFor([](const WidgetSnapshot& s) {
    const auto* row = rowIn(s, "far/s1");
    return row && row->pinned.value_or(false);
  }));
  const auto outcome = reliability::signalAndFinish(started, SIGTERM, 20);
  EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << outcome.err;
}

TEST_F(RemoteProgramTest, SighupReadsTheRemotesAgain) {
  // Started without a settings file, which means no remotes and no complaint.
  const auto started = reliability::startCompanion(run_.launch(), run_.scratch());
  ASSERT_TRUE(watch_.waitFor([](const WidgetSnapshot& s) { return rowIn(s, "l1") != nullptr; }));
  run_.writeSettings("[remote far]\ncommand=" + shellCommand(run_.serveWords(remote_.home(), remoteState_, "far")) + "\n");
  auto listed = reliability::runCompanion(run_.remotesCommand(), run_.scratch());
  // The remotes command already sees the new section, while the running companion has yet to be
  // told of it.
  EXPECT_NE(listed.out.find("far\tnot followed yet"), std::string::npos) << listed.out;

  ASSERT_EQ(::kill(started.pid, SIGHUP), 0);
  EXPECT_TRUE(watch_.waitFor([](const WidgetSnapshot& s) { return rowIn(s, "far/r1") && rowIn(s, "l1"); }))
      << "a remote added to the settings was not followed after SIGHUP";
  // Renamed: the old one stops and its rows go at once; the new one is started.
  run_.writeSettings("[remote near]\ncommand=" + shellCommand(run_.serveWords(remote_.home(), remoteState_, "near")) +
                     "\n");
  ASSERT_EQ(::kill(started.pid, SIGHUP), 0);
  EXPECT_TRUE(watch_.waitFor([](const WidgetSnapshot& s) { return rowIn(s, "near/r1") && !rowIn(s, "far/r1"); }));
  run_.writeSettings("");
  ASSERT_EQ(::kill(started.pid, SIGHUP), 0);
  EXPECT_TRUE(watch_.waitFor([](const WidgetSnapshot& s) { return !rowIn(s, "near/r1") && rowIn(s, "l1"); }));

  const auto outcome = reliability::signalAndFinish(started, SIGTERM, 20);
  EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << outcome.err;
  // A remote taken out of the settings is not reported as down; that message is for one that is
  // still wanted.
  EXPECT_EQ(outcome.err, "");
}

// Runs serve directly, without a local companion, and expects exit status 0 however it is told to
// stop. Each case starts its own process on two new pipes, in for its input and out for its
// output.
TEST_F(RemoteProgramTest, ServeEndsAtTheEndOfItsInputOnSignalsAndWhenItsOutputCloses) {
  struct Case {
    const char* name;
    int signal;  // 0: close its input; -1: close its output
  };
  for (const Case& row : {Case{"end of input", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGHUP", SIGHUP},
                          Case{"output closed", -1}}) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    const auto words = run_.serveWords(remote_.home(), remoteState_, "far");
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      // The originals must go once they are copied to 0 and 1. If the child kept in[1] it would
      // hold its own input open and not see the end of it, and out[0] would likewise keep its
      // output from breaking.
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      std::vector<char*> argv;
      for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    // The first line comes at once.
    char first[4096];
    // The read waits until serve writes something or ends; 0 would mean that it ended without a
    // line.
    const ssize_t got = ::read(out[0], first, sizeof first);
    ASSERT_GT(got, 0) << row.name;
    EXPECT_NE(std::string(first, static_cast<std::size_t>(got)).find("\"brellanStream\":1"), std::string::npos);
    if (row.signal == 0) ::close(in[1]);
    if (row.signal > 0) ::kill(pid, row.signal);
    // The input stays open in this case, so the closed output is the one thing that can end serve.
    if (row.signal == -1) ::close(out[0]);
    int status = 0;
    const auto end = Clock::now() + std::chrono::seconds(20);
    pid_t done = 0;
    // waitpid with WNOHANG gives 0 while the child still runs, so a serve that hangs costs 20 s
    // and not the whole test run.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Kills and reaps a child that did not end. done stays 0, so the next check still reports the
    // case as failed.
    if (done == 0) ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
    EXPECT_EQ(done, pid) << row.name << ": serve did not end";
    // Signals too must lead to a normal exit; a process killed by SIGTERM or SIGHUP would not
    // satisfy WIFEXITED.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << row.name;
    // Closes just the ends that the case left open, since closing a descriptor twice could hit one
    // opened in the meantime.
    if (row.signal != 0) ::close(in[1]);
    if (row.signal != -1) ::close(out[0]);
  }
  // Nothing written on the serving side but the pin state (and none without a press).
  EXPECT_FALSE(fs::exists(remoteState_));
}

}  // namespace
}  // namespace brellan::companion
