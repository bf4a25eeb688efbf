#pragma once
// What every decoder fuzzer checks: a text that decodes must encode, and the encoded text must
// decode to an equal record with the same unknown keys, and encode again to the same bytes.
// A violation aborts, which libFuzzer reports as a crash and saves as a crasher file.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace brellan::fuzz {

[[noreturn]] inline void violated(const char* what, std::string_view text) {
  std::fprintf(stderr, "round-trip property violated: %s\ninput (%zu bytes): %.*s\n", what, text.size(),
               static_cast<int>(text.size() < 2000 ? text.size() : 2000), text.data());
  std::abort();
}

// `sameExtras` compares the unknown keys, which the records' equality leaves out on purpose.
template <class Record, class Decode, class Encode, class SameExtras>
void checkRoundTrip(std::string_view text, Decode decode, Encode encode, SameExtras sameExtras) {
  const std::optional<Record> first = decode(text);
  if (!first) return;
  const std::optional<std::string> encoded = encode(*first);
  if (!encoded) violated("a decoded record does not encode", text);
  const std::optional<Record> second = decode(*encoded);
  if (!second) violated("the encoded text does not decode", text);
  if (!(*second == *first)) violated("the record changed through encode and decode", text);
  if (!sameExtras(*first, *second)) violated("the unknown keys changed through encode and decode", text);
  const std::optional<std::string> again = encode(*second);
  if (!again || *again != *encoded) violated("encoding is not stable after one round", text);
}

}  // namespace brellan::fuzz
