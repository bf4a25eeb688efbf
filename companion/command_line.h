#pragma once
// The command line of brellan-companion:
//   run    follow the sessions and keep the snapshot current until SIGTERM or SIGINT
//   once   read everything, consume the pending pin presses, write the snapshot once
//   list   print the snapshot that would be written, as JSON on stdout, and write nothing
//   open   make sure a companion runs (the "Brellan" menu entry), through the user unit or directly
// Each takes --copilot-home DIR, --container DIR, --now SECONDS and --recent HOURS.
// A bad argument is reported in one line on stderr, with exit code 2.

namespace brellan::companion {

int runCommandLine(int argc, char** argv);

}  // namespace brellan::companion
