/*
 * Turns a string into valid UTF-8 without NULs; the overload with ranges does this piece by piece
 * and moves the ranges as the result grows.
 */
#include "platform/ui/text/displayable_text.h"

#include <glib.h>

#include <algorithm>

namespace brellan::ui {

std::string displayableText(std::string text) {
  static constexpr const char* replacement = "\xEF\xBF\xBD";  // U+FFFD
  // g_utf8_validate rejects a NUL within the given length, so NULs are replaced first.
  if (text.find('\0') != std::string::npos) {
    std::string replaced;
    for (char c : text) {
      if (c == '\0') {
        replaced += replacement;
      } else {
        replaced += c;
      }
    }
    text = std::move(replaced);
  }
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

std::string displayableText(const std::string& text, std::vector<TextRange>& ranges) {
  if (ranges.empty()) return displayableText(text);
  std::string result;
  std::size_t done = 0;
  auto append = [&](std::size_t end) {
    // Keeps the pieces in order and inside the text. For a bad byte followed by "ab", the range 1
    // to 3 becomes 3 to 5.
    end = std::clamp(end, done, text.size());
    result += displayableText(text.substr(done, end - done));
    done = end;
  };
  for (TextRange& range : ranges) {
    append(range.begin);
    range.begin = result.size();
    append(range.end);
    range.end = result.size();
  }
  append(text.size());
  return result;
}

}  // namespace brellan::ui
