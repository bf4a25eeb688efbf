/*
 * Starts a program with its three standard streams on pipes, feeds it the input, then collects its
 * output and exit status. The order matters: input is written and closed first, stdout and stderr
 * are drained next, and the child is reaped last.
 */
#include "tests/support/program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace brellan::testing {
namespace {

// Reads to end of file, which comes only once every write end of the pipe is closed.
std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

}  // namespace

Outcome runProgram(const std::string& program, std::vector<std::string> args, const std::string& input,
                   AllocationStacks stacks) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  args.insert(args.begin(), program);
  const pid_t child = fork();
  if (child == 0) {
    const char* options = getenv("ASAN_OPTIONS");
    if (options != nullptr && stacks == AllocationStacks::throughSystemLibraries) {
      setenv("ASAN_OPTIONS", (std::string(options) + ":fast_unwind_on_malloc=0").c_str(), 1);
    }
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Holding this end open would keep the program from ever seeing the end of its own input.
    close(in[1]);
    close(out[0]);
    close(err[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails, so such a run reports 127. _exit skips the exit handlers
    // inherited from the test process.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // The programs under test read their input whole before writing anything.
  for (std::size_t written = 0; written < input.size();) {
    const ssize_t n = write(in[1], input.data() + written, input.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  close(in[1]);
  Outcome outcome;
  // A failing run writes one short line to stderr and nothing to stdout, so reading stdout first is safe.
  outcome.out = drain(out[0]);
  outcome.err = drain(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

}  // namespace brellan::testing
