#include "host/cli/output_hangup.h"

#include <glib-unix.h>

namespace brellan::host {

OutputHangupWatch::OutputHangupWatch(int fd, std::function<void()> onClosed) : onClosed_(std::move(onClosed)) {
  // Neither readable nor writable is asked for: the watch wakes only for the hang-up itself (an invalid
  // descriptor reports G_IO_NVAL, which ends the follower too, rather than spinning).
  source_ = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR | G_IO_NVAL),
                          reinterpret_cast<GUnixFDSourceFunc>(&OutputHangupWatch::dispatch), this);
}

OutputHangupWatch::~OutputHangupWatch() {
  if (source_ != 0) g_source_remove(source_);
}

int OutputHangupWatch::dispatch(int, unsigned, void* self) {
  auto* watch = static_cast<OutputHangupWatch*>(self);
  watch->source_ = 0;
  watch->onClosed_();
  return G_SOURCE_REMOVE;
}

}  // namespace brellan::host
