#include "companion/remote/serve_stdio.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "companion/copilot/copilot_folder.h"
#include "companion/core/source_follower.h"
#include "companion/core/pin_state.h"
#include "companion/remote/line_splitter.h"
#include "companion/remote/remote_stream.h"
#include "companion/core/session_follower.h"
#include "companion/core/snapshot_publisher.h"
#include "companion/core/untrusted_text.h"

namespace brellan::companion {
namespace {

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return cleanText(name, maxRemoteNameBytes);
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

// Whether epoll can follow the descriptor (a pipe or socket can; a regular file or /dev/null cannot).
bool followable(int fd) {
  const int probe = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  const bool added = probe >= 0 && ::epoll_ctl(probe, EPOLL_CTL_ADD, fd, &event) == 0;
  if (probe >= 0) ::close(probe);
  return added;
}

class Server {
 public:
  explicit Server(ServeOptions& options)
      : options_(options),
        machine_(options.machine.empty() ? hostName() : options.machine),
        publisher_(std::make_shared<foundation::UnavailableContainer>(), std::filesystem::path()),
        presses_(maxPressLineBytes) {}

  int run() {
    // A closed output is seen as EPIPE, not as a signal; SIGHUP ends it as SIGTERM does.
    ::signal(SIGPIPE, SIG_IGN);

    FollowSettings settings;
    settings.hangupStops = true;
    settings.clock = options_.clock;
    settings.recentSeconds = options_.recentSeconds;
    settings.rewriteSeconds = options_.heartbeatSeconds;
    settings.pins = [this] { return pins(); };
    settings.deliver = [this](const WidgetSnapshot& snapshot) { send(snapshot); };

    if (!followable(options_.input)) {
      // Input that cannot be followed (a file, /dev/null) is read to its end at once: the presses it
      // holds are applied, one line tells the state, and the stream ends with the input.
      options_.agents.update(false, std::cerr);
      readPresses(false);
      const ListingRules rules{options_.clock->now(), options_.recentSeconds};
      const std::set<std::string> pinned = pins();
      send(snapshotOfSources(options_.agents, pinned, rules));
      return 0;
    }
    ::fcntl(options_.input, F_SETFL, ::fcntl(options_.input, F_GETFL) | O_NONBLOCK);
    settings.inputs.push_back(LoopInput{options_.input, [this] { return readPresses(true); }});
    if (struct stat info {}; ::fstat(options_.output, &info) == 0 && S_ISFIFO(info.st_mode)) {
      // A pipe's write end is ready only when its reader has gone.
      settings.inputs.push_back(LoopInput{options_.output, [this] { return outputClosed() ? InputResult::stop : InputResult::nothing; }});
    }
    SessionFollower follower(options_.agents, publisher_, settings);
    const int code = follower.run();
    if (code != 0) std::cerr << "brellan-companion: cannot follow the sessions (inotify, epoll or signals unavailable)\n";
    return code;
  }

 private:
  std::set<std::string> pins() const {
    return options_.pinStateFile ? loadPinState(*options_.pinStateFile).pinned : std::set<std::string>{};
  }

  void send(const WidgetSnapshot& snapshot) {
    const auto line = encodeRemoteLine(snapshot, machine_);
    if (!line) return;
    if (!writeAll(options_.output, *line + "\n")) {
      // Its reader is gone: the loop ends on the signal it now finds pending.
      ::raise(SIGTERM);
    }
  }

  bool outputClosed() const {
    pollfd ready{options_.output, POLLOUT, 0};
    return ::poll(&ready, 1, 0) > 0 && (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
  }

  InputResult readPresses(bool nonBlocking) {
    bool changed = false;
    char buffer[16 * 1024];
    for (;;) {
      const ssize_t got = ::read(options_.input, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && nonBlocking && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (got <= 0) return InputResult::stop;  // the end of the input ends the stream
      presses_.feed(
          std::string_view(buffer, static_cast<std::size_t>(got)),
          [&](std::string_view line) { changed = press(line) || changed; }, [] {});
    }
    return changed ? InputResult::rowsChanged : InputResult::nothing;
  }

  // Toggles one pin in this machine's pin state, as a press in its own widget would.
  bool press(std::string_view line) {
    const auto id = decodePressLine(line);
    if (!id || !options_.pinStateFile) return false;
    // Only a session this machine has: the pin state never fills with names it was sent. Another
    // agent's session is pinned by its agent and id, as a press in this machine's widget would be.
    const std::string key = options_.agents.pinKeyOfPress(*id);
    if (!options_.agents.isSession(key)) return false;
    PinState state = loadPinState(*options_.pinStateFile);
    if (state.pinned.erase(key)) {
      state.seenAt.erase(key);
    } else {
      state.pinned.insert(key);
    }
    if (const FileChange saved = savePinState(*options_.pinStateFile, state); !saved) {
      std::cerr << "brellan-companion: a press from the other machine is not recorded: " << describe(saved) << '\n';
      return false;
    }
    return true;
  }

  ServeOptions& options_;
  std::string machine_;
  SnapshotPublisher publisher_;
  LineSplitter presses_;
};

}  // namespace

int serveStdio(ServeOptions& options) {
  Server server(options);
  return server.run();
}

}  // namespace brellan::companion
