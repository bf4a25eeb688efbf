#pragma once
// Splits a byte stream into lines ("\n"), holding at most one line's worth of bytes: a line longer
// than the limit is dropped as it comes and reported once, never held whole.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace brellan::companion {

class LineSplitter {
 public:
  explicit LineSplitter(std::size_t maxLineBytes) : max_(maxLineBytes) {}

  // Hands each whole line within the limit to `line` (without its "\n") and calls `overlong` once
  // for each line past it.
  void feed(std::string_view bytes, const std::function<void(std::string_view)>& line,
            const std::function<void()>& overlong);
  // Forgets a part line (a new connection starts afresh), and gives its memory back.
  void reset();
  std::size_t heldBytes() const { return partial_.size(); }

 private:
  std::size_t max_;
  std::string partial_;
  bool discarding_ = false;  // inside a line already past the limit
};

}  // namespace brellan::companion
