#include "intents/canonical_match.h"

#include <unicode/normalizer2.h>
#include <unicode/ustring.h>

#include <limits>

namespace brellan {
namespace {

// ICU makes its NFC instance once, lazily, behind its own once-flag. Taking it through a
// function-local static here makes that first use visibly ordered before every later one
// (ThreadSanitizer cannot see inside the uninstrumented ICU library).
const icu::Normalizer2* nfcNormalizer() {
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    return U_FAILURE(status) ? nullptr : nfc;
  }();
  return instance;
}

}  // namespace

std::optional<icu::UnicodeString> nfcForm(std::string_view utf8) {
  if (utf8.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return std::nullopt;
  const auto length = static_cast<int32_t>(utf8.size());
  icu::UnicodeString text;
  if (length > 0) {
    // u_strFromUTF8 refuses ill-formed UTF-8, where UnicodeString::fromUTF8 would substitute U+FFFD.
    UErrorCode status = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, utf8.data(), length, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    status = U_ZERO_ERROR;
    UChar* buffer = text.getBuffer(units);
    if (buffer == nullptr) return std::nullopt;
    u_strFromUTF8(buffer, units, &units, utf8.data(), length, &status);
    text.releaseBuffer(U_FAILURE(status) ? 0 : units);
    if (U_FAILURE(status)) return std::nullopt;
  }
  const icu::Normalizer2* nfc = nfcNormalizer();
  if (nfc == nullptr) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString normalized = nfc->normalize(text, status);
  if (U_FAILURE(status)) return std::nullopt;
  return normalized;
}

CanonicalID::CanonicalID(std::string_view utf8) : bytes_(utf8), normalized_(nfcForm(utf8)) {}

bool CanonicalID::matches(std::string_view other) const {
  if (other == bytes_) return true;
  if (!normalized_) return false;
  const auto otherNormalized = nfcForm(other);
  return otherNormalized && *otherNormalized == *normalized_;
}

}  // namespace brellan
