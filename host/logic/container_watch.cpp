#include "host/logic/container_watch.h"

#include <glib-unix.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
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
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  sourceId_ = g_unix_fd_add(fd_, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&ContainerWatch::dispatch), this);
  arm();
}

ContainerWatch::~ContainerWatch() {
  if (sourceId_ != 0) g_source_remove(sourceId_);
  if (fd_ >= 0) close(fd_);
}

void ContainerWatch::arm() {
  if (watch_ >= 0) {
    inotify_rm_watch(fd_, watch_);
    watch_ = -1;
  }
  watchingFolder_ = false;
  awaitedChild_.clear();
  constexpr std::uint32_t gone = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
  watch_ = inotify_add_watch(fd_, folder_.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | gone);
  if (watch_ >= 0) {
    watchingFolder_ = true;
    return;
  }
  // Watch first, then look again: a folder made between the two steps is then not missed.
  const fs::path ancestor = nearestExistingAncestor(folder_);
  watch_ = inotify_add_watch(fd_, ancestor.c_str(), IN_CREATE | IN_MOVED_TO | gone);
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
  alignas(inotify_event) std::array<char, 4096> buffer{};
  bool changed = false;
  bool rearm = false;
  for (;;) {
    const ssize_t length = read(fd_, buffer.data(), buffer.size());
    if (length <= 0) break;
    for (ssize_t offset = 0; offset < length;) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + offset, sizeof event);
      const std::string name = event.len > 0 ? std::string(buffer.data() + offset + sizeof(inotify_event)) : std::string();
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      if (event.wd != watch_) continue;
      if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        rearm = true;
      } else if (watchingFolder_) {
        if (std::find(fileNames_.begin(), fileNames_.end(), name) != fileNames_.end()) changed = true;
      } else if (name == awaitedChild_ && (event.mask & IN_ISDIR)) {
        rearm = true;
      }
    }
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
