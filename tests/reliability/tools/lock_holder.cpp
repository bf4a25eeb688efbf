// Takes the shared files' lock the way the widget does, optionally starts a write as well (a
// temporary file with half a snapshot), prints "held" and waits to be killed.
//   lock_holder CONTAINER [--mid-write]

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/foundation/file_size_signal.h"
#include "platform/foundation/shared_container.h"
#include "store/shared_files.h"
#include "tests/reliability/scratch_container.h"

int main(int argc, char** argv) {
  brellan::foundation::ignoreFileSizeSignal();
  if (argc < 2) {
    std::fprintf(stderr, "usage: lock_holder CONTAINER [--mid-write]\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const auto lock = brellan::lockSharedFiles(brellan::foundation::FixedContainer(folder));
  if (!lock.lock) return 1;
  if (argc > 2 && std::strcmp(argv[2], "--mid-write") == 0) {
    brellan::reliability::writeBytes(folder / ".widget-snapshot.json.000000000000000000000000.tmp", R"({"sessions":[)");
  }
  if (write(STDOUT_FILENO, "held\n", 5) != 5) return 1;
  for (;;) pause();
}
