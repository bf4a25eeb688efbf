#include "model/on_demand_json.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "model/json_limits.h"
#include "platform/foundation/whole_file.h"

// The snapshot and actions readers on simdjson's On-Demand front end. The rules are those of the
// reference reader (strict_json.h, snapshot_json.cpp): the same texts are refused and the same
// records are made, unknown members included, byte for byte. Every value is read, none is skipped,
// because On-Demand checks a value only when it is read.
namespace brellan {
namespace {

namespace od = simdjson::SIMDJSON_BUILTIN_IMPLEMENTATION::ondemand;
using simdjson::SUCCESS;

// The checks the reference reader makes before it parses: the size limit and a byte-order mark.
bool refusedBeforeParsing(std::string_view text) {
  return text.size() > maxJSONDocumentBytes || text.substr(0, 3) == "\xEF\xBB\xBF";
}

// `text` (valid UTF-8) as a JSON string with the canonical escapes the reference reader writes.
void appendJSONString(std::string& out, std::string_view text) {
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
  if (plain) {
    out += '"';
    out += text;
    out += '"';
    return;
  }
  out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}

// Whether a key is there twice; sorting first, so that an object of a million keys costs its sort.
bool hasDuplicate(std::vector<std::string_view> keys) {
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// Members given as key and value text, in the order they were read: sorted by key, as the reference
// reader's object keeps them. Absent when a key is there twice.
std::optional<UnknownMembers> membersFromTexts(std::vector<std::pair<std::string_view, std::string>> members) {
  std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto same = [](const auto& a, const auto& b) { return a.first == b.first; };
  if (std::adjacent_find(members.begin(), members.end(), same) != members.end()) return std::nullopt;
  std::string text;
  for (const auto& [key, value] : members) {
    if (!text.empty()) text += ',';
    appendJSONString(text, key);
    text += ':';
    text += value;
  }
  return UnknownMembers(std::move(text));
}

// Known keys hold no escapes in any file the companion writes, so they are matched on their raw bytes
// first; a key written with escapes ("sav\u0065dAt") is unescaped and matched again, so that it
// means what it says.
struct KeyMatch {
  int index = -1;                 // into the known keys, or -1 for an unknown key
  std::string_view unescaped;     // set for an unknown key
};

// The known keys of one object, ready to be matched against a raw key (the bytes after its opening
// quote) by comparing two 8-byte words of the key and its closing quote: simdjson's padding after the
// text makes the 16 bytes readable. The keys are found by their first two bytes (bit i for keys[i]),
// so that a key is matched with one comparison, in whatever order the members come.
template <std::size_t n>
class KnownKeys {
 public:
  static_assert(n <= 16);
  explicit constexpr KnownKeys(const std::array<std::string_view, n>& keys) : keys_(keys) {
    for (std::size_t i = 0; i < n; ++i) {
      if (keys[i].empty() || keys[i].size() > 15) throw "a known key is matched in at most 16 bytes with its quote";
      std::array<char, 16> bytes{};
      std::array<char, 16> mask{};
      for (std::size_t j = 0; j <= keys[i].size(); ++j) {
        bytes[j] = j < keys[i].size() ? keys[i][j] : '"';
        mask[j] = static_cast<char>(0xFF);
      }
      words_[i] = std::bit_cast<std::array<std::uint64_t, 2>>(bytes);
      masks_[i] = std::bit_cast<std::array<std::uint64_t, 2>>(mask);
      byFirstBytes_[slot(bytes[0], bytes[1])] |= static_cast<std::uint16_t>(1u << i);
    }
  }

  // The index of the raw key among the known keys, or -1.
  int find(const char* raw) const {
    std::array<std::uint64_t, 2> words;
    std::memcpy(words.data(), raw, sizeof(words));
    for (unsigned candidates = byFirstBytes_[slot(raw[0], raw[1])]; candidates != 0;
         candidates &= candidates - 1) {
      const int i = std::countr_zero(candidates);
      const auto& key = words_[static_cast<std::size_t>(i)];
      const auto& mask = masks_[static_cast<std::size_t>(i)];
      if ((((words[0] ^ key[0]) & mask[0]) | ((words[1] ^ key[1]) & mask[1])) == 0) return i;
    }
    return -1;
  }

  const std::array<std::string_view, n>& keys() const { return keys_; }

 private:
  // The first two bytes of a key (the second may be its closing quote) folded into a byte.
  static constexpr std::size_t slot(char first, char second) {
    return (static_cast<unsigned char>(first) * 7u + static_cast<unsigned char>(second)) & 0xFFu;
  }

  std::array<std::string_view, n> keys_;
  std::array<std::array<std::uint64_t, 2>, n> words_{};
  std::array<std::array<std::uint64_t, 2>, n> masks_{};
  std::array<std::uint16_t, 256> byFirstBytes_{};
};

template <std::size_t n>
bool matchKey(od::field& field, const KnownKeys<n>& known, KeyMatch& match) {
  if (const int i = known.find(field.key().raw()); i >= 0) {
    match = {i, {}};
    return true;
  }
  std::string_view key;
  if (field.unescaped_key().get(key) != SUCCESS) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (key == known.keys()[i]) {
      match = {static_cast<int>(i), {}};
      return true;
    }
  }
  match = {-1, key};
  return true;
}

// Whether the raw token is an integer the reference reader keeps as an integer: digits only.
bool isIntegerToken(std::string_view token) { return token.find_first_of(".eE") == std::string_view::npos; }

std::string_view trimmedToken(std::string_view token) {
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' || token.back() == '\r')) {
    token.remove_suffix(1);
  }
  return token;
}

// simdjson's own number reader is wrong at two edges the reference reader gets right: some
// mantissas of 20 digits or more come out as another number (0.59223372036854775807 as 0.0388...),
// and an exponent past 64 bits that only underflows to zero is refused. A token with that many
// digits is rare, so it goes to the reference reader's lexer; all others keep simdjson's speed.
bool hasManyDigits(std::string_view token) {
  return token.size() >= 19 && std::count_if(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }) >= 19;
}

// `token` is the number's raw token, with the whitespace after it or without.
bool readFiniteDouble(od::value value, std::string_view token, double& out) {
  if (!hasManyDigits(token)) return value.get_double().get(out) == SUCCESS && std::isfinite(out);
  token = trimmedToken(token);
  // The lexer stops at a NUL byte as at the end of its input, so only a number's own bytes may reach it.
  if (token.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return false;
  const nlohmann::json number = nlohmann::json::parse(token, nullptr, false);
  if (!number.is_number()) return false;
  out = number.get<double>();
  return std::isfinite(out);
}

// The compact text of any value, as the reference reader keeps an unknown member's value: strings
// written again with the canonical escapes, numbers as written (an integer -0 as 0), keys in the
// order written, duplicates and depth refused at every level.
class ValueText {
 public:
  explicit ValueText(std::string& out) : out_(out) {}

  bool write(od::value value, std::size_t depth) {
    od::json_type type;
    if (value.type().get(type) != SUCCESS) return false;
    switch (type) {
      case od::json_type::object: return writeObject(value, depth + 1);
      case od::json_type::array: return writeArray(value, depth + 1);
      case od::json_type::string: {
        std::string_view text;
        if (value.get_string().get(text) != SUCCESS) return false;
        appendJSONString(out_, text);
        return true;
      }
      case od::json_type::number: return writeNumber(value);
      case od::json_type::boolean: {
        bool flag = false;
        if (value.get_bool().get(flag) != SUCCESS) return false;
        out_ += flag ? "true" : "false";
        return true;
      }
      case od::json_type::null: {
        bool isNull = false;
        if (value.is_null().get(isNull) != SUCCESS || !isNull) return false;
        out_ += "null";
        return true;
      }
    }
    return false;
  }

 private:
  bool writeNumber(od::value value) {
    const std::string_view token = trimmedToken(value.raw_json_token());
    double number = 0;
    // Checks the grammar and the range: a number beyond a double (1e400) is refused.
    if (!readFiniteDouble(value, token, number)) return false;
    out_ += token == "-0" ? std::string_view("0") : token;
    return true;
  }

  bool writeArray(od::value value, std::size_t depth) {
    if (depth > maxJSONNestingDepth) return false;
    od::array array;
    if (value.get_array().get(array) != SUCCESS) return false;
    out_ += '[';
    bool first = true;
    for (auto element : array) {
      od::value item;
      if (element.get(item) != SUCCESS) return false;
      if (!first) out_ += ',';
      first = false;
      if (!write(item, depth)) return false;
    }
    out_ += ']';
    return true;
  }

  bool writeObject(od::value value, std::size_t depth) {
    if (depth > maxJSONNestingDepth) return false;
    od::object object;
    if (value.get_object().get(object) != SUCCESS) return false;
    out_ += '{';
    std::vector<std::string_view> keys;  // unescaped keys live as long as the document
    for (auto member : object) {
      std::string_view key;
      if (member.error() != SUCCESS) return false;
      od::field& field = member.value_unsafe();
      if (field.unescaped_key().get(key) != SUCCESS) return false;
      keys.push_back(key);
      if (keys.size() > 1) out_ += ',';
      appendJSONString(out_, key);
      out_ += ':';
      if (!write(field.value(), depth)) return false;
    }
    out_ += '}';
    return !hasDuplicate(std::move(keys));
  }

  std::string& out_;
};

// The unknown members of one object, sorted by key as the reference reader's map keeps them.
class UnknownMemberList {
 public:
  bool add(std::string_view key, od::value value, std::size_t depth) {
    std::string text;
    if (!ValueText(text).write(value, depth)) return false;
    members_.emplace_back(key, std::move(text));
    return true;
  }
  // Absent when a key is there twice.
  std::optional<UnknownMembers> take() {
    if (members_.empty()) return UnknownMembers();
    return membersFromTexts(std::move(members_));
  }

 private:
  std::vector<std::pair<std::string_view, std::string>> members_;
};

// The length of a string's text in the document up to its closing quote, or npos when a backslash
// comes first. `text` points past the opening quote of a string that simdjson's first pass found
// closed, so the first quote not after a backslash is the closing one. Sixteen bytes at a time with
// SSE2, which every x86-64 CPU has: the strings are short, too short for the C library's search to
// pay its call, and simdjson's padding after the text makes the bytes past the closing quote readable.
std::size_t plainStringLength(const char* text) {
  std::size_t length = 0;
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  for (;; length += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + length));
    const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash));
    if (const int mask = _mm_movemask_epi8(found); mask != 0) {
      length += static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(mask)));
      break;
    }
  }
#else
  length = std::strcspn(text, "\\\"");
#endif
  return text[length] == '"' ? length : std::string_view::npos;
}

bool readString(od::value value, std::string& out) {
  // Most strings hold no escape: their bytes are the text, copied once. simdjson's first pass has
  // checked them already: UTF-8, and no raw control character.
  const char* const token = value.raw_json_token().data();
  if (*token == '"') {
    if (const std::size_t length = plainStringLength(token + 1); length != std::string_view::npos) {
      od::raw_json_string consumed;
      if (value.get_raw_json_string().get(consumed) != SUCCESS) return false;
      // Appending to the emptied string copies without the aliasing checks of an assignment.
      out.clear();
      out.append(token + 1, length);
      return true;
    }
  }
  std::string_view text;
  if (value.get_string().get(text) != SUCCESS) return false;
  out.clear();
  out.append(text.data(), text.size());
  return true;
}

bool readOptionalString(od::value value, std::optional<std::string>& out) {
  bool isNull = false;
  if (value.is_null().get(isNull) != SUCCESS) return false;
  if (isNull) return true;
  return readString(value, out.emplace());
}

bool readOptionalBool(od::value value, std::optional<bool>& out) {
  bool isNull = false;
  if (value.is_null().get(isNull) != SUCCESS) return false;
  if (isNull) return true;
  bool flag = false;
  if (value.get_bool().get(flag) != SUCCESS) return false;
  out = flag;
  return true;
}

bool readInt64(od::value value, std::int64_t& out) { return value.get_int64().get(out) == SUCCESS; }

bool readDate(od::value value, foundation::Date& out) {
  double seconds = 0;
  // The whitespace after the token holds none of the bytes looked for.
  const std::string_view token = value.raw_json_token();
  if (!readFiniteDouble(value, token, seconds)) return false;
  if (seconds == 0) {
    // The reference reader takes an integer -0 for the integer 0, and so +0.0 seconds.
    if (isIntegerToken(token)) seconds = 0.0;
  }
  out = foundation::Date{seconds};
  return true;
}

constexpr KnownKeys snapshotKeys(std::array<std::string_view, 3>{"sessions", "savedAt", "needsAccess"});
constexpr KnownKeys sessionKeys(std::array<std::string_view, 10>{"id", "title", "repo", "status", "activity",
                                                                 "question", "done", "total", "updatedAt", "pinned"});
constexpr unsigned requiredSessionKeys = 0b0111011111;  // all but "question" and "pinned"

bool readSession(od::value value, WidgetSnapshot::Session& session) {
  od::object object;
  if (value.get_object().get(object) != SUCCESS) return false;
  constexpr std::size_t depth = 3;  // the top object, "sessions", the session
  unsigned seen = 0;
  UnknownMemberList unknown;
  for (auto member : object) {
    if (member.error() != SUCCESS) return false;
    od::field& field = member.value_unsafe();
    KeyMatch key;
    if (!matchKey(field, sessionKeys, key)) return false;
    if (key.index < 0) {
      if (!unknown.add(key.unescaped, field.value(), depth)) return false;
      continue;
    }
    const unsigned bit = 1u << key.index;
    if ((seen & bit) != 0) return false;  // a duplicate has no single meaning
    seen |= bit;
    od::value field_value = field.value();
    bool read = false;
    switch (key.index) {
      case 0: read = readString(field_value, session.id); break;
      case 1: read = readString(field_value, session.title); break;
      case 2: read = readString(field_value, session.repo); break;
      case 3: {
        std::string keyword;
        read = readString(field_value, keyword);
        session.status = SessionStatus::fromKeyword(std::move(keyword));
        break;
      }
      case 4: read = readString(field_value, session.activity); break;
      case 5: read = readOptionalString(field_value, session.question); break;
      case 6: read = readInt64(field_value, session.done); break;
      case 7: read = readInt64(field_value, session.total); break;
      case 8: read = readDate(field_value, session.updatedAt); break;
      case 9: read = readOptionalBool(field_value, session.pinned); break;
    }
    if (!read) return false;
  }
  if ((seen & requiredSessionKeys) != requiredSessionKeys) return false;
  auto extra = unknown.take();
  if (!extra) return false;
  session.extra = std::move(*extra);
  return true;
}

// Each session is an object, so the text's opening braces bound their number. Sixteen bytes at a
// time with SSE2, each byte of a counter adding up to 255 blocks before the counters are summed: a
// search for each brace in turn (memchr) pays a call per session.
std::size_t openingBraces(std::string_view text) {
  std::size_t count = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i brace = _mm_set1_epi8('{');
  while (text.size() - at >= 16) {
    __m128i counters = _mm_setzero_si128();
    const std::size_t blocks = std::min<std::size_t>((text.size() - at) / 16, 255);
    for (std::size_t i = 0; i < blocks; ++i, at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, brace));  // a match is -1
    }
    const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  return count + static_cast<std::size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), '{'));
}

bool readSessions(od::value value, std::string_view text, std::vector<WidgetSnapshot::Session>& sessions) {
  od::array array;
  if (value.get_array().get(array) != SUCCESS) return false;
  // Reserving the list up front spares moving every session as it grows (and touching fresh pages
  // for each larger list). Counting the opening braces of the text costs far less than skimming the
  // array with the walk first, and it is exact for a file of sessions without nested objects. No
  // more than the text could hold either, so that a text of braces in strings cannot reserve
  // gigabytes.
  constexpr std::size_t shortestSession =
      sizeof(R"({"id":"","title":"","repo":"","status":"","activity":"","done":0,"total":0,"updatedAt":0})") - 1;
  sessions.reserve(std::min(openingBraces(text), text.size() / shortestSession));
  for (auto element : array) {
    od::value item;
    if (element.get(item) != SUCCESS) return false;
    if (!readSession(item, sessions.emplace_back())) return false;
  }
  return true;
}

// The document's top-level object, member by member; afterwards nothing but whitespace may follow.
template <class ReadMember>
bool readTopObject(od::document& document, ReadMember readMember) {
  od::object object;
  if (document.get_object().get(object) != SUCCESS) return false;
  for (auto member : object) {
    if (member.error() != SUCCESS || !readMember(member.value_unsafe())) return false;
  }
  const char* rest = nullptr;
  return document.current_location().get(rest) != SUCCESS;  // out of bounds: the text ended
}

static_assert(foundation::wholeFileRoomAfterBytes >= simdjson::SIMDJSON_PADDING,
              "a file's bytes are read in place only with room for simdjson's padding after them");

// The text in a buffer with the padding simdjson reads past the end, and a parser for it.
struct Parse {
  simdjson::padded_string padded;
  od::parser parser;
  od::document document;

  // The text copied into a padded buffer.
  bool start(std::string_view text) {
    padded = simdjson::padded_string(text);
    // Running out of memory is not a property of the text: it is thrown, as everywhere else.
    if (padded.data() == nullptr) throw std::bad_alloc();
    return iterate(padded);
  }

  // The text read where it is when its string's buffer has room for the padding after it (what the
  // bytes there are does not matter to simdjson: its first pass reads the last block from a copy,
  // and every token the walk reads ends before them), copied otherwise.
  bool start(const std::string& text) {
    const simdjson::padded_string_view inPlace(text);
    if (inPlace.padding() < simdjson::SIMDJSON_PADDING) return start(std::string_view(text));
    return iterate(inPlace);
  }

 private:
  bool iterate(simdjson::padded_string_view text) {
    const simdjson::error_code error = parser.iterate(text).get(document);
    if (error == simdjson::MEMALLOC) throw std::bad_alloc();
    return error == SUCCESS;
  }
};

std::optional<WidgetSnapshot> decodeSnapshotText(Parse& parse, std::string_view text) {
  WidgetSnapshot snapshot;
  unsigned seen = 0;
  UnknownMemberList unknown;
  const bool read = readTopObject(parse.document, [&](od::field& field) {
    KeyMatch key;
    if (!matchKey(field, snapshotKeys, key)) return false;
    if (key.index < 0) return unknown.add(key.unescaped, field.value(), 1);
    const unsigned bit = 1u << key.index;
    if ((seen & bit) != 0) return false;
    seen |= bit;
    switch (key.index) {
      case 0: return readSessions(field.value(), text, snapshot.sessions);
      case 1: return readDate(field.value(), snapshot.savedAt);
      default: return readOptionalBool(field.value(), snapshot.needsAccess);
    }
  });
  if (!read || (seen & 0b011) != 0b011) return std::nullopt;
  auto extra = unknown.take();
  if (!extra) return std::nullopt;
  snapshot.extra = std::move(*extra);
  return snapshot;
}

// `Text` picks the start: a std::string may be read in place, a string_view is copied.
template <typename Text>
std::optional<WidgetSnapshot> decodeSnapshotFrom(const Text& text) {
  if (refusedBeforeParsing(text)) return std::nullopt;
  Parse parse;
  if (!parse.start(text)) return std::nullopt;
  return decodeSnapshotText(parse, text);
}

}  // namespace

std::string simdjsonKernel() { return simdjson::get_active_implementation()->name(); }

std::optional<WidgetSnapshot> onDemandDecodeSnapshot(std::string_view text) { return decodeSnapshotFrom(text); }

std::optional<WidgetSnapshot> onDemandDecodeSnapshot(const std::string& text) { return decodeSnapshotFrom(text); }

std::optional<WidgetActions> onDemandDecodeActions(std::string_view text) {
  if (refusedBeforeParsing(text)) return std::nullopt;
  Parse parse;
  if (!parse.start(text)) return std::nullopt;
  WidgetActions actions;
  bool seenList = false;
  UnknownMemberList unknown;
  const bool read = readTopObject(parse.document, [&](od::field& field) {
    static constexpr KnownKeys keys(std::array<std::string_view, 1>{"togglePin"});
    KeyMatch key;
    if (!matchKey(field, keys, key)) return false;
    if (key.index < 0) return unknown.add(key.unescaped, field.value(), 1);
    if (seenList) return false;
    seenList = true;
    od::array array;
    if (field.value().get_array().get(array) != SUCCESS) return false;
    for (auto element : array) {
      od::value item;
      if (element.get(item) != SUCCESS || !readString(item, actions.togglePin.emplace_back())) return false;
    }
    return true;
  });
  if (!read || !seenList) return std::nullopt;
  auto extra = unknown.take();
  if (!extra) return std::nullopt;
  actions.extra = std::move(*extra);
  return actions;
}

}  // namespace brellan
