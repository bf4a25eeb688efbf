#pragma once
// What the decoder fuzzers check, and the corpus test replays: a text that decodes must be JSON
// by the grammar (a second, independent parser agrees when one is built in), must encode, and the
// encoded text must decode to an equal record with the same unknown keys and encode again to the
// same bytes.

#include <optional>
#include <string>
#include <string_view>

#ifdef BRELLAN_FUZZ_WITH_SIMDJSON
#include <simdjson.h>
#endif

namespace brellan::fuzz {

// Whether a parser that shares nothing with ours calls the text invalid JSON. Number range errors do
// not count: it refuses integers beyond 64 bits, which JSON allows and our decoder reads as doubles.
inline bool independentParserRejects([[maybe_unused]] std::string_view text) {
#ifdef BRELLAN_FUZZ_WITH_SIMDJSON
  static simdjson::dom::parser parser;
  const simdjson::padded_string padded(text);
  const auto error = parser.parse(padded).error();
  return error != simdjson::SUCCESS && error != simdjson::NUMBER_ERROR &&
         error != simdjson::CAPACITY;
#else
  return false;
#endif
}

// `sameExtras` compares the unknown keys, which the records' equality leaves out on purpose.
// Absent when the property holds for the text.
template <class Record, class Decode, class Encode, class SameExtras>
std::optional<std::string> roundTripViolation(std::string_view text, Decode decode, Encode encode,
                                              SameExtras sameExtras) {
  const std::optional<Record> first = decode(text);
  if (!first) return std::nullopt;
  if (independentParserRejects(text)) return "a text that is not JSON decodes";
  const std::optional<std::string> encoded = encode(*first);
  if (!encoded) return "a decoded record does not encode";
  const std::optional<Record> second = decode(*encoded);
  if (!second) return "the encoded text does not decode";
  if (!(*second == *first)) return "the record changed through encode and decode";
  if (!sameExtras(*first, *second)) return "the unknown keys changed through encode and decode";
  const std::optional<std::string> again = encode(*second);
  if (!again || *again != *encoded) return "encoding is not stable after one round";
  return std::nullopt;
}

}  // namespace brellan::fuzz
