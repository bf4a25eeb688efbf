#include "store/shared_files.h"

namespace brellan {

std::optional<std::filesystem::path> sharedFileURL(const foundation::SharedContainer& container, const char* name) {
  auto folder = container.url();
  if (!folder) return std::nullopt;
  return *folder / name;
}

std::optional<foundation::ExclusiveFileLock> lockSharedFiles(const foundation::SharedContainer& container) {
  const auto lockFile = sharedFileURL(container, lockFileName);
  if (!lockFile) return std::nullopt;
  return foundation::ExclusiveFileLock::acquire(*lockFile);
}

}  // namespace brellan
