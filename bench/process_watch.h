#pragma once
// What the benchmarks that run the companion and watch its container share: a field of a process's
// /proc/<pid>/status, and waits on a non-blocking inotify descriptor.

#include <poll.h>
#include <sys/inotify.h>
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

namespace brellan::bench {

// A field of /proc/<pid>/status, as a number ("VmRSS:   1234 kB" gives 1234); -1 when absent.
inline long statusField(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

// A process's memory and wake-ups across a quiet period: settled for a second after its start, then
// left alone for `idleSeconds`.
struct QuietPeriod {
  long rssKiB = -1;       // after settling
  long peakKiB = -1;      // VmHWM after settling
  long rssAfterKiB = -1;  // after the quiet period
  long wakeUps = -1;      // voluntary context switches during it
};

inline QuietPeriod quietPeriod(pid_t pid, int idleSeconds) {
  // Settle: whatever the start left to do is done within a second.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  QuietPeriod measured;
  measured.rssKiB = statusField(pid, "VmRSS");
  measured.peakKiB = statusField(pid, "VmHWM");
  const long before = statusField(pid, "voluntary_ctxt_switches");
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  measured.wakeUps = statusField(pid, "voluntary_ctxt_switches") - before;
  measured.rssAfterKiB = statusField(pid, "VmRSS");
  return measured;
}

// Reads every event queued on `watch`, so that the next wait waits for a new one.
inline void drain(int watch) {
  alignas(inotify_event) char buffer[4096];
  while (::read(watch, buffer, sizeof buffer) > 0) {
  }
}

// Waits until `watch` has events and reads them all; false when none came within `timeoutMs`.
inline bool waitAndDrain(int watch, int timeoutMs) {
  pollfd ready{watch, POLLIN, 0};
  if (::poll(&ready, 1, timeoutMs) <= 0) return false;
  drain(watch);
  return true;
}

// Waits until an event on `watch` names `name`; false when `timeoutMs` passed without any event.
inline bool waitForName(int watch, std::string_view name, int timeoutMs) {
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, timeoutMs) <= 0) return false;
    const ssize_t length = ::read(watch, buffer, sizeof buffer);
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && name == event->name) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

}  // namespace brellan::bench
