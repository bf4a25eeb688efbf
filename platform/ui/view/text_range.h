#pragma once
// A part of a text, in bytes.

#include <cstddef>

namespace brellan::ui {

struct TextRange {
  std::size_t begin = 0;
  std::size_t end = 0;

  friend bool operator==(const TextRange&, const TextRange&) = default;
};

}  // namespace brellan::ui
