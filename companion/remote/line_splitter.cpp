#include "companion/remote/line_splitter.h"

namespace brellan::companion {

void LineSplitter::feed(std::string_view bytes, const std::function<void(std::string_view)>& line,
                        const std::function<void()>& overlong) {
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    if (discarding_) {
      // Still the overlong line: its bytes are dropped until it ends.
    } else if (partial_.size() + piece.size() > max_) {
      discarding_ = true;
      partial_.clear();
      partial_.shrink_to_fit();
      overlong();
    } else if (end != std::string_view::npos && partial_.empty()) {
      line(piece);  // the common case: a whole line in one read, never copied
    } else {
      partial_.append(piece);
      if (end != std::string_view::npos) {
        line(partial_);
        partial_.clear();
        if (partial_.capacity() > 64 * 1024) partial_.shrink_to_fit();
      }
    }
    if (end == std::string_view::npos) return;
    discarding_ = false;
    bytes.remove_prefix(end + 1);
  }
}

void LineSplitter::reset() {
  partial_.clear();
  partial_.shrink_to_fit();
  discarding_ = false;
}

}  // namespace brellan::companion
