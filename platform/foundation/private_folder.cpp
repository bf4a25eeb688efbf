#include "platform/foundation/private_folder.h"

#include <cerrno>

#include "platform/foundation/file_calls.h"

namespace brellan::foundation {

bool createPrivateFolders(const std::filesystem::path& folder) {
  const FileCalls& calls = fileCalls();
  std::filesystem::path prefix;
  bool lastExists = true;
  // Each prefix goes to mkdir as written: the kernel resolves "..", after a symlink, where the
  // symlink leads, which a lexical normalisation would not.
  for (const auto& part : folder) {
    prefix /= part;
    if (part.empty() || part == "." || part == ".." || part == prefix.root_path()) continue;
    // Only the last folder's state decides: a parent we may not write to can still exist.
    lastExists = calls.mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST;
  }
  return lastExists;
}

}  // namespace brellan::foundation
