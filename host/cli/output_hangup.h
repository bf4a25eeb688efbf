#pragma once
// A follower whose reader has gone should end at once, not at its next line, which may be an hour
// away: the write end of a pipe polls POLLERR when its last reader closes, a terminal POLLHUP when it
// hangs up. A file or /dev/null never reports either, so watching them costs nothing.

#include <functional>

namespace brellan::host {

class OutputHangupWatch {
 public:
  // `onClosed` runs once on the default main context when `fd`'s reader is gone.
  OutputHangupWatch(int fd, std::function<void()> onClosed);
  ~OutputHangupWatch();
  OutputHangupWatch(const OutputHangupWatch&) = delete;
  OutputHangupWatch& operator=(const OutputHangupWatch&) = delete;

 private:
  static int dispatch(int fd, unsigned condition, void* self);

  std::function<void()> onClosed_;
  unsigned source_ = 0;
};

}  // namespace brellan::host
