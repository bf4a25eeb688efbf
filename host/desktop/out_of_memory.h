#pragma once
// Memory running out while a frame is drawn, a timeline reloaded or a press handed on drops that one
// piece of work with one line on stderr; the widget keeps running and shows what it showed before.
// (An exception may not cross the GTK and GLib frames that call the host back: it would abort.)

#include <cstdio>
#include <new>
#include <utility>

namespace brellan::host {

template <class Work>
void dropIfOutOfMemory(const char* dropped, Work&& work) noexcept {
  try {
    std::forward<Work>(work)();
  } catch (const std::bad_alloc&) {
    // stdio on the unbuffered stderr needs no memory of its own.
    std::fputs("brellan-widget: out of memory, ", stderr);
    std::fputs(dropped, stderr);
    std::fputs(" dropped\n", stderr);
  }
}

}  // namespace brellan::host
