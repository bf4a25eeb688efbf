/*
 * Ignores the file size signal, then returns the command line's result.
 */
#include "companion/command_line.h"
#include "platform/foundation/file_size_signal.h"

int main(int argc, char** argv) {
  brellan::foundation::ignoreFileSizeSignal();
  return brellan::companion::runCommandLine(argc, argv);
}
