#include "host/logic/container_watch.h"

#include <glib-unix.h>

#include <algorithm>
#include <system_error>

namespace brellan::host {

namespace fs = std::filesystem;

fs::path nearestExistingAncestor(const fs::path& folder) {
  fs::path candidate = folder.lexically_normal();
  std::error_code error;
  while (!fs::is_directory(candidate, error)) {
    if (!candidate.has_relative_path()) break;  // the root
    fs::path parent = candidate.parent_path();
    if (parent == candidate) break;
    candidate = parent;
  }
  return candidate;
}

ContainerWatch::ContainerWatch(fs::path folder, std::vector<std::string> fileNames, std::function<void()> onChange)
    : folder_(fs::absolute(std::move(folder)).lexically_normal()),
      fileNames_(std::move(fileNames)),
      onChange_(std::move(onChange)) {
  // A trailing separator leaves an empty last component, which would never match a created child.
  if (!folder_.has_filename() && folder_.has_relative_path()) folder_ = folder_.parent_path();
  if (!events_.valid()) return;
  sourceId_ = g_unix_fd_add(events_.descriptor(), G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&ContainerWatch::dispatch), this);
  arm();
}

ContainerWatch::~ContainerWatch() {
  if (sourceId_ != 0) g_source_remove(sourceId_);
}

void ContainerWatch::arm() {
  events_.remove(watch_);
  watch_ = -1;
  watchingFolder_ = false;
  awaitedChild_.clear();
  constexpr std::uint32_t gone = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  watch_ = events_.add(folder_, IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | gone);
  if (watch_ >= 0) {
    watchingFolder_ = true;
    return;
  }
  // Watch first, then look again: a folder made between the two steps is then not missed.
  const fs::path ancestor = nearestExistingAncestor(folder_);
  watch_ = events_.add(ancestor, IN_CREATE | IN_MOVED_TO | gone);
  if (watch_ < 0) return;
  const fs::path rest = folder_.lexically_relative(ancestor);
  awaitedChild_ = rest.empty() ? std::string() : rest.begin()->string();
  std::error_code error;
  if (fs::is_directory(ancestor / awaitedChild_, error)) arm();
}

int ContainerWatch::dispatch(int /*fd*/, unsigned /*condition*/, void* self) {
  static_cast<ContainerWatch*>(self)->readEvents();
  return G_SOURCE_CONTINUE;
}

void ContainerWatch::readEvents() {
  bool changed = false;
  bool rearm = false;
  const foundation::WatchReading reading = events_.read([&](const foundation::WatchEvent& event) {
    if (event.watch != watch_) return;
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
      rearm = true;
    } else if (watchingFolder_) {
      if (std::find(fileNames_.begin(), fileNames_.end(), event.name) != fileNames_.end()) changed = true;
    } else if (event.name == awaitedChild_ && (event.mask & IN_ISDIR)) {
      rearm = true;
    }
  });
  if (reading.overflowed) {
    // Lost events may have told of the folder coming or going, or of a file written: all of it again.
    rearm = true;
    changed = true;
  }
  if (rearm) {
    const bool wasWatchingFolder = watchingFolder_;
    arm();
    // The folder has (re)appeared, and its files may be there already; or it has gone, and its files with it.
    if (watchingFolder_ != wasWatchingFolder) changed = true;
  }
  if (changed) onChange_();
}

}  // namespace brellan::host
