// Presses pins through the real program, one `brellan-widget pin` after another, and prints "ack"
// after each one that exited 0, so that whoever kills this loop knows which presses were
// acknowledged. Session k of the loop (from 0) is session (first + k * step) mod sessions.
//   pin_loop WIDGET CONTAINER SESSIONS FIRST STEP [COUNT]   (no COUNT: until killed)

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/reliability/scratch_container.h"

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: pin_loop WIDGET CONTAINER SESSIONS FIRST STEP [COUNT]\n");
    return 2;
  }
  const std::string widget = argv[1];
  const std::string container = argv[2];
  const long sessions = std::atol(argv[3]);
  const long first = std::atol(argv[4]);
  const long step = std::atol(argv[5]);
  const long count = argc > 6 ? std::atol(argv[6]) : -1;

  for (long k = 0; count < 0 || k < count; ++k) {
    const std::string id = brellan::reliability::sessionID(static_cast<int>((first + k * step) % sessions));
    std::string args[] = {widget, "pin", "--container", container, "--", id};
    char* argvPin[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data(),
                       args[5].data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, widget.c_str(), nullptr, nullptr, argvPin, environ) != 0) return 1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::printf("failed %d\n", status);
      return 1;
    }
    // One write per line, straight to the pipe: the parent counts lines after the kill.
    if (write(STDOUT_FILENO, "ack\n", 4) != 4) return 1;
  }
  return 0;
}
