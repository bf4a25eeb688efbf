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

// How AddressSanitizer records where each allocation was made in the program run.
enum class AllocationStacks {
  // Frame pointers only (its default): a stack stops at the first system library, built without them.
  ownCode,
  // Unwound through the system libraries too, for a suppression that names a frame of ours reached
  // only through one (tests/sanitizers/lsan.supp). Every allocation costs a full unwind: a program
  // that makes a million of them runs ten times slower.
  throughSystemLibraries,
};

// Runs `program` with `args` and `input` on its standard input, and waits for it to end.
Outcome runProgram(const std::string& program, std::vector<std::string> args, const std::string& input = "",
                   AllocationStacks stacks = AllocationStacks::ownCode);

}  // namespace brellan::testing
