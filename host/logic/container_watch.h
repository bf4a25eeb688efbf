#pragma once
// Sees other programs change the shared files: the companion app's new snapshot, a `pin` from a shell.
// Both files are replaced by renaming a temporary file over them, which a watch on the file itself would
// lose, so the watch is on the folder (IN_CLOSE_WRITE for in-place writes, IN_MOVED_TO for renames,
// IN_DELETE and IN_MOVED_FROM for a file removed or renamed away).
// A folder that does not exist yet is waited for through its nearest existing ancestor, one path
// component at a time, without polling; a folder removed later is waited for again the same way.
// When the kernel's queue of events overflows, the snapshot's event may be among those lost: the
// watch is then set up again and reports a change, so that the widget reads the files again.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/inotify_reader.h"

namespace brellan::host {

// The deepest existing folder on the way to `folder` (the folder itself when it exists).
std::filesystem::path nearestExistingAncestor(const std::filesystem::path& folder);

class ContainerWatch {
 public:
  // `onChange` runs on the main loop when one of `fileNames` in `folder` is written, renamed in, removed
  // or renamed away, when the folder itself comes into being (the files may already be inside) and
  // when it goes.
  ContainerWatch(std::filesystem::path folder, std::vector<std::string> fileNames, std::function<void()> onChange);
  ~ContainerWatch();
  ContainerWatch(const ContainerWatch&) = delete;
  ContainerWatch& operator=(const ContainerWatch&) = delete;

  bool watchingFolder() const { return watchingFolder_; }

 private:
  static int dispatch(int fd, unsigned condition, void* self);
  void arm();
  void readEvents();

  std::filesystem::path folder_;
  std::vector<std::string> fileNames_;
  std::function<void()> onChange_;
  foundation::InotifyReader events_;
  int watch_ = -1;
  unsigned sourceId_ = 0;
  bool watchingFolder_ = false;
  std::string awaitedChild_;  // while waiting on an ancestor: the next component towards the folder
};

}  // namespace brellan::host
