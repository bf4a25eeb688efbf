/*
 * Turns raw bytes into bounded UTF-8 text in one forward pass with ICU's macros: each code point
 * is dropped, folded into a pending space or appended, and a running count of characters decides
 * where the ellipsis goes. A second helper only shortens a view, without checking or copying it.
 */
#include "companion/core/untrusted_text.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace brellan::companion {
namespace {

bool isControl(UChar32 c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void appendCodePoint(std::string& out, UChar32 c) {
  char bytes[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool failed = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(bytes), length, U8_MAX_LENGTH, c, failed);
  if (!failed) out.append(bytes, static_cast<std::size_t>(length));
}

}  // namespace

std::string cleanText(std::string_view raw, std::size_t maxCharacters) {
  std::string out;
  std::size_t characters = 0;
  bool pendingSpace = false;
  bool cut = false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(raw.data());
  const auto length = static_cast<int32_t>(raw.size() > INT32_MAX ? INT32_MAX : raw.size());
  for (int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    if (c < 0) continue;  // not UTF-8
    if (u_isUWhiteSpace(c)) {
      // Tested before the control characters, so a tab or newline separates words instead of
      // vanishing. The space is written only with the next character, which is what trims both
      // ends.
      pendingSpace = characters > 0;
      continue;
    }
    if (isControl(c)) continue;
    // A character that does not fit (with its space) ends the text with the ellipsis.
    const std::size_t needed = (pendingSpace ? 2 : 1);
    // With a maximum of 5, "abcdef" stops at "f" (5 + 1 > 5); "e" then makes room and "abcd…"
    // remains.
    if (characters + needed > maxCharacters) {
      cut = true;
      break;
    }
    if (pendingSpace) {
      out += ' ';
      ++characters;
      pendingSpace = false;
    }
    appendCodePoint(out, c);
    ++characters;
  }
  if (cut && maxCharacters > 0) {
    // Make room for the ellipsis: drop the last character (and a space before it would be trailing).
    while (characters + 1 > maxCharacters && !out.empty()) {
      std::size_t last = out.size() - 1;
      while (last > 0 && (static_cast<unsigned char>(out[last]) & 0xC0) == 0x80) --last;
      out.resize(last);
      --characters;
    }
    while (!out.empty() && out.back() == ' ') {
      out.pop_back();
      --characters;
    }
    out += "\u2026";
  }
  return out;
}

std::string_view leadingBytes(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  // `text[end]` is the first byte left out; while it continues a character, the cut moves back to
  // that character's first byte.
  std::size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace brellan::companion
