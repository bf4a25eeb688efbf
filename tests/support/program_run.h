#pragma once
// Runs a program as a user runs it from a shell, for the tests of the command line: its exit code
// and everything it wrote to stdout and stderr.

#include <string>
#include <vector>

namespace brellan::testing {

struct Outcome {
  int exitCode = -1;  // -1 when the program did not exit normally (or could not be started)
  std::string out;
  std::string err;
};

// Runs `program` with `args` and `input` on its standard input, and waits for it to end.
Outcome runProgram(const std::string& program, std::vector<std::string> args, const std::string& input = "");

}  // namespace brellan::testing
