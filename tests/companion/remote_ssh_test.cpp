// A remote machine reached through a real OpenSSH server, as a user sets one up: an sshd of the
// test's own on 127.0.0.1 at a port picked now, with a throwaway host key, user key and client
// configuration, run as the current user; on the far side `serve --stdio` over its own fixture
// Copilot folder. Its rows reach the widget's snapshot named by machine, a pin press reaches the far
// side, killing the sshd drops the rows once keep-for has passed (said once on stderr, with ssh's
// own reason), and starting it again brings them back.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "companion/core/pin_state.h"
#include "tests/companion/copilot_fixture.h"
#include "tests/companion/remote_fixture.h"
#include "tests/companion/snapshot_watch.h"
#include "tests/reliability/child_process.h"

namespace brellan::companion {
namespace {

namespace fs = std::filesystem;
using namespace fixture;
using Clock = std::chrono::steady_clock;

// Binding to port 0 lets the kernel choose an unused loopback port, and getsockname reads the
// choice back. The socket is closed before the return so that sshd can bind the same number. A
// failure gives -1, which prepare() takes as no port.
int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// Makes one connection and drops it at once, so true means that something listens on the port, not
// that a login would work. start() polls it to learn when sshd is ready.
bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The processes below `root`, from /proc.
std::vector<pid_t> descendantsOf(pid_t root) {
  // Keyed by parent, since one process may have several children. /proc tells only the parent of
  // each process, so the table is built before the walk down from root.
  std::multimap<pid_t, pid_t> children;
  if (DIR* proc = ::opendir("/proc")) {
    while (const dirent* entry = ::readdir(proc)) {
      // atoi gives 0 for names that are no number, such as "self", so only process folders pass.
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (pid <= 0) continue;
      std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
      std::string text((std::istreambuf_iterator<char>(stat)), {});
      // The program's name stands in parentheses and may itself hold spaces or a ')', so reading
      // goes on from the last one: "12 (a) b) S 7" gives state S and parent 7. A process that
      // ended meanwhile leaves the text empty and is skipped.
      const auto close = text.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      int parent = 0;
      if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2) children.emplace(parent, pid);
    }
    ::closedir(proc);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> queue{root};
  while (!queue.empty()) {
    const pid_t next = queue.back();
    queue.pop_back();
    const auto [begin, end] = children.equal_range(next);
    for (auto item = begin; item != end; ++item) {
      found.push_back(item->second);
      queue.push_back(item->second);
    }
  }
  return found;
}

std::string userName() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry != nullptr ? entry->pw_name : "";
}

// prepare() must run once before start(). After that start() and stop() may alternate: port, keys
// and configuration stay the same, so a client set up once finds the server again. Copying is
// ruled out because the destructor kills the process.
class SshServer {
 public:
  explicit SshServer(const fs::path& folder) : folder_(folder) {}
  ~SshServer() { stop(); }
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // Keys and configuration; empty when all is ready, else why not.
  std::string prepare() {
    fs::create_directories(folder_);
    for (const char* key : {"host_key", "user_key"}) {
      const auto made = reliability::runProgram(
          {"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "brellan-test", "-f", (folder_ / key).string()},
          60);
      if (!made.exited || made.exitCode != 0) return std::string("ssh-keygen failed for ") + key;
    }
    port_ = freePort();
    if (port_ <= 0) return "no free port on 127.0.0.1";
    const auto hostKey = testing::readFile(folder_ / "host_key.pub").value_or("");
    const auto userKey = testing::readFile(folder_ / "user_key.pub").value_or("");
    testing::writeFile(folder_ / "authorized_keys", userKey);
    testing::writeFile(folder_ / "known_hosts", "[127.0.0.1]:" + std::to_string(port_) + " " + hostKey);
    const std::string user = userName();
    // StrictModes is off because sshd would otherwise check the owner and mode of the key file and
    // the folders above it, which lie in a scratch folder here.
    testing::writeFile(folder_ / "sshd_config",
                       "Port " + std::to_string(port_) + "\nListenAddress 127.0.0.1\nHostKey " +
                           (folder_ / "host_key").string() + "\nPidFile " + (folder_ / "sshd.pid").string() +
                           "\nAuthorizedKeysFile " + (folder_ / "authorized_keys").string() +
                           "\nPubkeyAuthentication yes\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                           "UsePAM no\nStrictModes no\nPermitRootLogin prohibit-password\nAllowUsers " + user +
                           "\nLogLevel ERROR\nX11Forwarding no\nAllowTcpForwarding no\nPrintMotd no\n");
    // BatchMode makes ssh fail instead of asking a question that nobody could answer here.
    // IdentitiesOnly keeps an agent's keys out of the login.
    testing::writeFile(folder_ / "ssh_config",
                       "Host brellan-test-remote\n  HostName 127.0.0.1\n  Port " + std::to_string(port_) + "\n  User " +
                           user + "\n  IdentityFile " + (folder_ / "user_key").string() +
                           "\n  IdentitiesOnly yes\n  UserKnownHostsFile " + (folder_ / "known_hosts").string() +
                           "\n  GlobalKnownHostsFile /dev/null\n  StrictHostKeyChecking yes\n  BatchMode yes\n"
                           "  ConnectTimeout 5\n  LogLevel ERROR\n");
    if (::geteuid() == 0 && !fs::exists("/run/sshd")) {
      // sshd run by root needs its privilege-separation folder, which the system's unit makes at start.
      std::error_code error;
      fs::create_directories("/run/sshd", error);
      ::chmod("/run/sshd", 0755);
    }
    return {};
  }

  // With -D sshd stays in the foreground, so pid_ is the listening process itself and stop() can
  // kill it. False when it exits early or does not accept within 20 seconds.
  bool start() {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      const std::string config = (folder_ / "sshd_config").string();
      const std::string log = (folder_ / "sshd.log").string();
      // With -e sshd logs to stderr, which lands in this file. It is opened for appending, so the
      // messages of the first run are still there after a restart.
      std::freopen(log.c_str(), "a", stderr);
      ::execl(BRELLAN_SSHD, BRELLAN_SSHD, "-D", "-e", "-f", config.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    pid_ = pid;
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
      if (accepts(port_)) return true;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // The child is reaped, and its number may go to another process; -1 keeps stop() from
        // signalling that one.
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // The server and every connection it forked, as a machine that goes down.
  void stop() {
    if (pid_ <= 0) return;
    // The descendants must be looked up while sshd lives: once it dies they get another parent and
    // cannot be found from pid_. A surviving connection could keep the remote's rows alive.
    for (const pid_t child : descendantsOf(pid_)) ::kill(child, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  int port() const { return port_; }
  fs::path clientConfig() const { return folder_ / "ssh_config"; }
  std::string log() const { return testing::readFile(folder_ / "sshd.log").value_or(""); }

 private:
  fs::path folder_;
  int port_ = -1;
  pid_t pid_ = -1;
};

std::string machineOf(const WidgetSnapshot::Session& row) {
  const auto extra = row.extra.toObject();
  return extra.contains("machine") ? extra["machine"].get<std::string>() : "";
}

TEST(RemoteOverSsh, RowsPinsAndAServerThatGoesDownAndComesBack) {
  if (!fs::exists(BRELLAN_SSHD) || !fs::exists("/usr/bin/ssh") || !fs::exists("/usr/bin/ssh-keygen")) {
    GTEST_SKIP() << "OpenSSH is not installed (openssh-server, openssh-client: scripts/install-deps.sh)";
  }
  RemoteRun run(BRELLAN_COMPANION_PROGRAM);
  CopilotHome remote;
  idleSession(remote, "r1");
  // The far side keeps its state in a folder of its own, so a pin found there shows that the press
  // went over ssh.
  const fs::path remoteState = run.scratch() / "remote-state";
  SshServer server(run.scratch() / "ssh");
  if (const std::string problem = server.prepare(); !problem.empty()) GTEST_SKIP() << problem;
  ASSERT_TRUE(server.start()) << "sshd did not start: " << server.log();

  // -T asks for no terminal, which could alter the bytes sent over stdio. What follows the host
  // name is the command that ssh runs on the far side.
  std::vector<std::string> words = {"ssh", "-F", server.clientConfig().string(), "-T", "brellan-test-remote"};
  for (const auto& word : run.serveWords(remote.home(), remoteState, "build1.example")) words.push_back(word);
  run.writeSettings("[remote build1]\ncommand=" + shellCommand(words) + "\nkeep-for=2\nretry-max=1\n");
  SnapshotWatch watch(run.container());
  const auto started = reliability::startCompanion(run.launch(), run.scratch());

  const auto listed = watch.waitFor([](const WidgetSnapshot& s) { return rowIn(s, "build1/r1") != nullptr; },
                                    std::chrono::seconds(60));
  ASSERT_TRUE(listed) << "the remote's rows never arrived; sshd said: " << server.log();
  EXPECT_EQ(machineOf(*rowIn(*listed, "build1/r1")), "build1");

  run.press({"build1/r1"});
  ASSERT_TRUE(watch.waitFor([](const WidgetSnapshot& s) {
    const auto* row = rowIn(s, "build1/r1");
    return row && row->pinned.value_or(false);
  }));
  // The near side names the session build1/r1, while the far side's file must hold plain r1.
  const fs::path remotePins = remoteState / "brellan-companion" / "pins.json";
  const auto pinEnd = Clock::now() + std::chrono::seconds(20);
  // The snapshot may show the pin before the far side has saved it, so the file is polled.
  while (Clock::now() < pinEnd && !loadPinState(remotePins).pinned.count("r1")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(loadPinState(remotePins).pinned, (std::set<std::string>{"r1"})) << "the press never reached the far side";

  server.stop();
  // Read after stop() returns, when the connection is already dead, so the measured time can fall
  // a little short of the 2 seconds of keep-for; hence the bound of 1900 ms.
  const auto down = Clock::now();
  ASSERT_TRUE(watch.waitFor([](const WidgetSnapshot& s) { return rowIn(s, "build1/r1") == nullptr; },
                            std::chrono::seconds(60)))
      << "the rows of a machine that went down stayed";
  EXPECT_GE(Clock::now() - down, std::chrono::milliseconds(1900)) << "dropped before keep-for";
  // 255 is the status ssh gives for an error of its own, as opposed to the status of the remote
  // command.
  const auto state = reliability::runCompanion(run.remotesCommand(), run.scratch());
  EXPECT_NE(state.out.find("build1\tfailed: ssh exited with status 255"), std::string::npos) << state.out;

  ASSERT_TRUE(server.start()) << "sshd did not start again: " << server.log();
  const auto back = watch.waitFor(
      [](const WidgetSnapshot& s) {
        const auto* row = rowIn(s, "build1/r1");
        return row && row->pinned.value_or(false);
      },
      std::chrono::seconds(60));
  EXPECT_TRUE(back) << "the machine's rows (with its pin) did not come back";

  // stderr is taken from the finished process, so the checks on its messages come last.
  const auto outcome = reliability::signalAndFinish(started, SIGTERM, 30);
  EXPECT_TRUE(outcome.exited && outcome.exitCode == 0) << outcome.err;
  const std::string said = "brellan-companion: remote build1 is down: ssh exited with status 255";
  // The second search starts one character past the first hit, so a message repeated at a later
  // failed retry would be found.
  const auto first = outcome.err.find(said);
  EXPECT_NE(first, std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find(said, first + 1), std::string::npos) << "said more than once:\n" << outcome.err;
  // ssh says this when nothing listens on the port, so it comes from a retry made while sshd was
  // down.
  EXPECT_NE(outcome.err.find("Connection refused"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("brellan-companion: remote build1 is back"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace brellan::companion
