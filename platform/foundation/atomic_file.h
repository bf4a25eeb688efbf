#pragma once
// Replacing a file whole so that no reader ever sees a partial file.

#include <filesystem>
#include <optional>
#include <string_view>

namespace brellan::foundation {

// Writes the bytes to a new temporary file in the target's folder (O_CREAT|O_EXCL|O_NOFOLLOW,
// mode 0600, a random name), syncs it, renames it over the target and syncs the folder.
// A symlink at the target is replaced, not followed.
// Until the rename, any failure removes the temporary file and leaves the target byte for byte
// as it was; a failed fsync is never retried. Returns true exactly when the target now holds the
// new bytes: a failed sync of the folder after the rename still returns true, because the
// replacement has already happened and cannot be undone. On false, errno is that of the call that failed.
bool replaceFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The same replacement in its steps, for a change of several files that syncs their data first,
// renames them in a chosen order and syncs their folder once: stage each (or write each, then sync
// each), commit each, then syncFolder. A staged file that is not committed is removed when it goes.
class StagedReplacement {
 public:
  // The temporary file written and synced; absent (errno set) when any of it failed, with nothing
  // left behind.
  static std::optional<StagedReplacement> stage(const std::filesystem::path& target, std::string_view bytes);
  // The temporary file written and still open, not yet synced; absent (errno set) as for stage. Writing
  // every file of a change before syncing any lets the first sync carry the folder entries of all of
  // them, which saves a write to the device per further file.
  static std::optional<StagedReplacement> write(const std::filesystem::path& target, std::string_view bytes);
  // Syncs and closes a written temporary file (a staged one is synced already: true). False (errno
  // set) when either failed; a failed sync is never retried, and commit then refuses the file.
  bool sync();

  StagedReplacement(StagedReplacement&& other) noexcept;
  StagedReplacement& operator=(StagedReplacement&&) = delete;
  ~StagedReplacement();

  // Gives the temporary file another mode than 0600 (an image the user shares, say).
  bool setMode(unsigned mode);

  // Renames the synced temporary file over the target. False (errno set) when it is not synced or the
  // rename failed; the temporary file is then removed and the target is as it was.
  bool commit();

 private:
  StagedReplacement(std::filesystem::path temporary, std::filesystem::path target, int fd);
  std::filesystem::path temporary_;
  std::filesystem::path target_;
  int fd_;                // open until synced; -1 once synced and closed
  bool synced_ = false;
  bool pending_ = true;   // the temporary file is ours to remove
};

// Syncs a folder, so that the renames in it survive a power cut. Failures are not reported: the
// renames have happened and cannot be undone.
void syncFolder(const std::filesystem::path& folder);

}  // namespace brellan::foundation
