/*
 * Walks the input one UTF-8 sequence at a time and builds a quoted copy in which whatever could
 * break or reorder the line is escaped. The decoder both validates and yields the code point that
 * picks the escape; its 0 makes the loop escape a single byte and try again at the next, so one
 * bad byte never swallows the good text after it.
 */
#include "platform/foundation/message_text.h"

#include <cstdint>
#include <cstdio>

namespace brellan::foundation {
namespace {

// The length of the well-formed UTF-8 sequence at `at` (1 to 4), or 0.
std::size_t sequenceLength(std::string_view text, std::size_t at, std::uint32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  // C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF, so they are
  // refused here along with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, codePoint = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, codePoint = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, codePoint = lead & 0x07;
  else return 0;
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 80 A8 goes 0x2, 0x80, 0x2028.
    codePoint = codePoint << 6 | (byte(at + i) & 0x3F);
  }
  const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (overlong || surrogate || codePoint > 0x10FFFF) return 0;
  return length;
}

void appendHex(std::string& out, const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

}  // namespace

std::string quotedForMessage(std::string_view text, std::size_t maxBytes) {
  std::string out = "\"";
  std::size_t at = 0;
  // The limit is tested only where a sequence starts, so a character that straddles it is kept
  // whole. Escapes can make the result longer than maxBytes.
  while (at < text.size() && at < maxBytes) {
    std::uint32_t codePoint = 0;
    const std::size_t length = sequenceLength(text, at, codePoint);
    if (length == 0) {
      appendHex(out, "\\x%02x", static_cast<unsigned char>(text[at]));
      ++at;
      continue;
    }
    if (codePoint == '\n') {
      out += "\\n";
    } else if (codePoint == '\t') {
      out += "\\t";
    } else if (codePoint == '\r') {
      out += "\\r";
    } else if (codePoint == '"' || codePoint == '\\') {
      out += '\\';
      out += static_cast<char>(codePoint);
    } else if (codePoint < 0x20 || codePoint == 0x7F) {
      appendHex(out, "\\x%02x", codePoint);
    } else if (codePoint >= 0x80 && codePoint < 0xA0) {
      appendHex(out, "\\u{%02x}", codePoint);
    } else if (codePoint == 0x2028 || codePoint == 0x2029 || (codePoint >= 0x200E && codePoint <= 0x200F) ||
               (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069)) {
      appendHex(out, "\\u{%04x}", codePoint);  // line breaks and direction marks that would reorder the line
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  if (at < text.size()) out += "…";
  return out + "\"";
}

}  // namespace brellan::foundation
