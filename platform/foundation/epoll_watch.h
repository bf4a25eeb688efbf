#pragma once
// One descriptor added to an epoll set, told by its own number when it is ready: the loops of the
// companion dispatch on the descriptor, never on a pointer, so an input that went away cannot be
// mistaken for another.

#include <sys/epoll.h>

#include <cstdint>

namespace brellan::foundation {

// False when the descriptor cannot be followed (a regular file, a closed descriptor).
inline bool addToEpoll(int epoll, int fd, std::uint32_t events = EPOLLIN) {
  epoll_event event{};
  event.events = events;
  event.data.fd = fd;
  return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace brellan::foundation
