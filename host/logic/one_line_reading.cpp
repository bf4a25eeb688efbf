/*
 * Flattens tabs and line breaks to spaces and shortens long text.
 */
#include "host/logic/one_line_reading.h"

namespace brellan::host {

std::string readAsOneLine(const std::string& text) {
  std::string line;
  std::size_t characters = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes are not counted, so the cut falls between characters.
    const bool startsCharacter = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (startsCharacter && ++characters > maxReadCharacters) return line + "\xE2\x80\xA6";  // U+2026
    line += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
  }
  return line;
}

}  // namespace brellan::host
