/*
 * Finds the place and the reason of a refusal by parsing the text again as a stream of events,
 * without building its values. The iterator publishes how far the lexer has read, and the scanner
 * turns that into byte offsets while a stack of open containers gives the path. One scan answers
 * two questions: without a target it stops at the first refusal, and with one it stops at the
 * value on that path. Each question about the text starts a new scan from its first byte.
 */
#include "model/json_refusal.h"

#include <cmath>
#include <iterator>
#include <set>
#include <utility>

#include "model/json_limits.h"

namespace brellan {
namespace {

using json = nlohmann::json;

// Walks a text like the library's own pointer input, but leaves behind how far the lexer has read,
// so that each parser event can be given its byte offset.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, const char** reached) : at_(at), reached_(reached) {}
  reference operator*() const { return *at_; }
  // The parser works on copies of the iterator, so the position is written through a shared
  // pointer. It is the address after the character just read: once byte 4 is read, five bytes are
  // consumed.
  CountingIterator& operator++() {
    *reached_ = ++at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  // C++20 derives != from it.
  friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.at_ == b.at_; }

 private:
  const char* at_;
  const char** reached_;
};

// parse_error compares its reason with this text to choose the offset, so syntaxReason must return
// exactly this for an overflow.
const std::string numberTooLarge = "a number too large for a double";

bool isJSONWhitespace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The library's own message, without its prefix and without the bytes it last read (which may be
// anything): "invalid literal; expected end of input".
std::string syntaxReason(const std::string& message) {
  if (message.find("number overflow") != std::string::npos) return numberTooLarge;
  std::string detail = message;
  if (const auto dash = detail.find(" - "); dash != std::string::npos) detail = detail.substr(dash + 3);
  if (const auto read = detail.find("; last read: "); read != std::string::npos) {
    // The search starts past the "; " that opens the part to cut, so it finds the one that closes
    // it. "invalid literal; last read: 'x'; expected end of input" loses "; last read: 'x'"; with
    // nothing after that part, the rest of the message goes.
    const auto next = detail.find("; ", read + 2);
    detail.erase(read, next == std::string::npos ? std::string::npos : next - read);
  }
  return "not valid JSON: " + detail;
}

// Follows the parser's events with the path and byte offset of each value: refuses as the strict
// reader does (duplicate keys, depth, numbers beyond a double), or stops at the value at `target_`.
class RefusalScanner {
 public:
  RefusalScanner(std::string_view text, const char* const* reached, const JSONPath* target)
      : text_(text), reached_(reached), target_(target) {}

  // An event that returns false ends the parse; a refusal and a found target both stop it this
  // way.
  bool null() { return value(); }
  bool boolean(bool) { return value(); }
  bool number_integer(json::number_integer_t) { return value(); }
  bool number_unsigned(json::number_unsigned_t) { return value(); }
  bool number_float(json::number_float_t number, const json::string_t&) {
    if (!std::isfinite(number)) return refuse(currentPath(), tokenStart(), numberTooLarge);
    return value();
  }
  bool string(json::string_t&) { return value(); }
  bool binary(json::binary_t&) { return refuse(currentPath(), tokenStart(), "binary data"); }

  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(json::string_t& name) {
    const std::size_t start = tokenStart();
    Open& object = open_.back();
    // Stored before the duplicate check, so that the path of the refusal ends in the repeated
    // name: {"a":1,"a":2} is refused at a, byte 7, where the second key starts.
    object.key = name;
    if (!object.keys.insert(name).second) return refuse(currentPath(), start, "a key that appears twice");
    lastEnd_ = consumed();
    return true;
  }

  // The byte the lexer stopped at; a number that overflows is only known to once it is read whole.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) {
    const std::string reason = syntaxReason(error.what());
    const bool wholeToken = reason == numberTooLarge;
    // `position` counts the bytes read, so the last of them is one lower; zero is kept from
    // wrapping round. For an overflow in [1e999], `lastEnd_` still marks the end of the bracket,
    // which gives byte 1.
    return refuse(currentPath(), wholeToken ? tokenStart() : (position > 0 ? position - 1 : 0), reason);
  }

  const std::optional<JSONRefusal>& refusal() const { return refusal_; }
  std::optional<std::size_t> found() const { return found_; }
  std::size_t deepestStart() const { return deepestStart_; }

 private:
  // One container the parser is inside. In an array `count` is the index of the element being
  // read; in an object `key` is the latest key and `keys` holds those seen so far, for finding
  // duplicates.
  struct Open {
    bool isArray = false;
    std::size_t count = 0;
    std::string key;
    std::set<std::string> keys;
  };

  std::size_t consumed() const { return static_cast<std::size_t>(*reached_ - text_.data()); }

  // The next token starts after the separator and the whitespace around it.
  std::size_t tokenStart() const {
    // The separator may already lie behind `lastEnd_`, since the lexer finds the end of a number
    // by reading one character more. In [7,8] the 7 leaves it at 3, already on the 8; in ["a",8]
    // the string leaves it at 4, on the comma, which is skipped here.
    std::size_t at = lastEnd_;
    while (at < text_.size() && isJSONWhitespace(text_[at])) ++at;
    if (at < text_.size() && (text_[at] == ':' || text_[at] == ',')) ++at;
    while (at < text_.size() && isJSONWhitespace(text_[at])) ++at;
    return at;
  }

  JSONPath currentPath() const {
    JSONPath path;
    for (const Open& each : open_) {
      path.push_back(each.isArray ? JSONPathStep{{}, each.count, true} : JSONPathStep{each.key, 0, false});
    }
    return path;
  }

  // Whether the value starting at `start` is the one looked for, or on the way to it.
  bool reached(std::size_t start) {
    if (target_ == nullptr) return false;
    const JSONPath path = currentPath();
    if (path.size() > target_->size()) return false;
    for (std::size_t i = 0; i < path.size(); ++i) {
      const JSONPathStep& a = path[i];
      const JSONPathStep& b = (*target_)[i];
      if (a.isIndex != b.isIndex || (a.isIndex ? a.index != b.index : a.key != b.key)) return false;
    }
    // The path so far is a beginning of the target, so this is the nearest existing value yet.
    // Looking for a[3] in {"a":[5]} records byte 0, then byte 5 for the array, and keeps 5 because
    // a[0] does not match.
    deepestStart_ = start;
    if (path.size() == target_->size()) found_ = start;
    return found_.has_value();
  }

  bool value() {
    // Compared before placed() runs, which would move the array index on to the next element.
    if (reached(tokenStart())) return false;
    placed();
    return true;
  }

  void placed() {
    // Object members need no count, because the next key event replaces the key.
    if (!open_.empty() && open_.back().isArray) ++open_.back().count;
    lastEnd_ = consumed();
  }

  bool open(bool isArray) {
    const std::size_t start = tokenStart();
    if (reached(start)) return false;
    // With 64 containers open, the next would be level 65 and is refused at its opening bracket; a
    // depth of exactly 64 passes.
    if (open_.size() >= maxJSONNestingDepth) {
      return refuse(currentPath(), start, "nested deeper than " + std::to_string(maxJSONNestingDepth) + " levels");
    }
    open_.push_back(Open{isArray, 0, {}, {}});
    lastEnd_ = consumed();
    return true;
  }

  bool close() {
    // Popped first, so that placed() counts the closed container as an element of its parent.
    open_.pop_back();
    placed();
    return true;
  }

  bool refuse(JSONPath path, std::size_t offset, std::string reason) {
    refusal_ = JSONRefusal{std::move(path), offset, std::move(reason)};
    return false;
  }

  std::string_view text_;
  const char* const* reached_;
  const JSONPath* target_;
  std::vector<Open> open_;
  std::size_t lastEnd_ = 0;
  std::optional<JSONRefusal> refusal_;
  std::optional<std::size_t> found_;
  std::size_t deepestStart_ = 0;
};

RefusalScanner scan(std::string_view text, const JSONPath* target) {
  // The scanner keeps a pointer to this local, so after the return its results may be read but no
  // further events given to it.
  const char* reached = text.data();
  RefusalScanner scanner(text, &reached, target);
  try {
    // The last two arguments make text after the top-level value an error and refuse comments.
    json::sax_parse(CountingIterator(text.data(), &reached), CountingIterator(text.data() + text.size(), &reached),
                    &scanner, json::input_format_t::json, true, false);
  } catch (const std::exception&) {
    // The parser reports malformed input through parse_error; nothing else is expected to throw.
  }
  return scanner;
}

}  // namespace

std::string pathText(const JSONPath& path) {
  if (path.empty()) return "(top level)";
  std::string text;
  // Steps join as in sessions[2].id: an index follows directly, and a key gets a dot unless it
  // comes first.
  for (const JSONPathStep& step : path) {
    if (step.isIndex) {
      text += "[" + std::to_string(step.index) + "]";
    } else {
      if (!text.empty()) text += '.';
      text += step.key;
    }
  }
  return text;
}

std::string describeRefusal(const JSONRefusal& refusal) {
  return pathText(refusal.path) + ": " + refusal.reason + " (at byte " + std::to_string(refusal.offset) + ")";
}

std::string kindOf(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "an integer";
    case json::value_t::number_float:
      return "a number with a fraction or an exponent";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return "binary data";
  }
}

std::optional<JSONRefusal> explainStrictJSONRefusal(std::string_view text) {
  if (text.size() > maxJSONDocumentBytes) {
    // The offset is that of the first byte beyond the limit.
    return JSONRefusal{{}, maxJSONDocumentBytes, "longer than the read limit of 16 MiB"};
  }
  // The library's lexer skips a leading byte-order mark and takes a NUL for the end of the input,
  // so the scan would report neither; both are looked for beforehand.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") return JSONRefusal{{}, 0, "starts with a byte-order mark"};
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) return JSONRefusal{{}, nul, "a NUL byte"};
  return scan(text, nullptr).refusal();
}

std::size_t offsetOfPath(std::string_view text, const JSONPath& path) {
  const RefusalScanner scanner = scan(text, &path);
  // When the path does not exist, the offset is that of the deepest value on the way to it.
  return scanner.found().value_or(scanner.deepestStart());
}

JSONRefusal refusalAt(std::string_view text, JSONPath path, std::string reason) {
  // Worked out before the path is moved into the result.
  const std::size_t offset = offsetOfPath(text, path);
  return JSONRefusal{std::move(path), offset, std::move(reason)};
}

}  // namespace brellan
