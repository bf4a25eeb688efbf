// A stand-in for the companion app: as fast as it can, it drains the actions file (logging every
// id it takes, one per line) and rewrites the snapshot with savedAt one higher, until the stop file
// appears; then it drains once more and prints what it did. With --protocol every change holds the
// shared lock as docs/shared-container.md describes; with --no-protocol it takes no lock, as an app
// that does not cooperate. It writes by temporary file and rename, without fsync: durability is not
// what it stands for, and a high rate makes the race as hard as possible.
//   companion CONTAINER DRAINED_LOG STOP_FILE --protocol|--no-protocol

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

std::optional<json> readJSON(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const json value = json::parse(bytes.str(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

bool replace(const fs::path& file, const json& value) {
  const fs::path temporary = file.string() + ".companion.tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << value.dump();
    if (!out) return false;
  }
  return std::rename(temporary.c_str(), file.c_str()) == 0;
}

// The protocol's lock: an exclusive flock on the lock file, released by closing it.
class SharedFilesLock {
 public:
  SharedFilesLock(const fs::path& folder, bool take) {
    if (!take) return;
    fd_ = open((folder / "widget-files.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
    }
  }
  ~SharedFilesLock() {
    if (fd_ >= 0) close(fd_);
  }

 private:
  int fd_ = -1;
};

struct Counts {
  long drains = 0;
  long drained = 0;
  long rewrites = 0;
};

void drain(const fs::path& folder, bool protocol, std::FILE* log, Counts& counts) {
  const SharedFilesLock lock(folder, protocol);
  auto actions = readJSON(folder / "widget-actions.json");
  if (!actions || !actions->is_object() || !(*actions)["togglePin"].is_array()) return;
  if ((*actions)["togglePin"].empty()) return;
  for (const auto& id : (*actions)["togglePin"]) std::fprintf(log, "%s\n", id.get<std::string>().c_str());
  std::fflush(log);
  counts.drained += static_cast<long>((*actions)["togglePin"].size());
  (*actions)["togglePin"] = json::array();
  if (replace(folder / "widget-actions.json", *actions)) ++counts.drains;
}

void rewriteSnapshot(const fs::path& folder, bool protocol, Counts& counts) {
  const SharedFilesLock lock(folder, protocol);
  auto snapshot = readJSON(folder / "widget-snapshot.json");
  if (!snapshot || !snapshot->is_object()) return;
  (*snapshot)["savedAt"] = (*snapshot)["savedAt"].get<double>() + 1;
  if (replace(folder / "widget-snapshot.json", *snapshot)) ++counts.rewrites;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: companion CONTAINER DRAINED_LOG STOP_FILE --protocol|--no-protocol\n");
    return 2;
  }
  const fs::path folder = argv[1];
  std::FILE* log = std::fopen(argv[2], "a");
  if (log == nullptr) return 1;
  const fs::path stop = argv[3];
  const bool protocol = std::strcmp(argv[4], "--protocol") == 0;

  std::printf("started\n");
  std::fflush(stdout);
  Counts counts;
  while (!fs::exists(stop)) {
    drain(folder, protocol, log, counts);
    rewriteSnapshot(folder, protocol, counts);
  }
  drain(folder, protocol, log, counts);
  std::fclose(log);
  std::printf("drains=%ld drained=%ld rewrites=%ld\n", counts.drains, counts.drained, counts.rewrites);
  return 0;
}
