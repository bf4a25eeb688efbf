#pragma once
// Equality of session ids as Unicode text: canonically equivalent strings match (a precomposed
// "é" and "e" with a combining accent), case matters.

#include <optional>
#include <string_view>

#include <unicode/unistr.h>

namespace brellan {

// An id prepared once for comparing with many others.
class CanonicalID {
 public:
  explicit CanonicalID(std::string_view utf8);
  // True when `other` is canonically equivalent. Text that is not valid UTF-8 matches only
  // byte for byte, so two different broken ids never match through replacement characters.
  bool matches(std::string_view other) const;

 private:
  std::string_view bytes_;
  std::optional<icu::UnicodeString> normalized_;
};

// The NFC form of UTF-8 text; absent when the text is not valid UTF-8.
std::optional<icu::UnicodeString> nfcForm(std::string_view utf8);

}  // namespace brellan
