#include "model/strict_json.h"

#include <cmath>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/json_limits.h"

namespace brellan {
namespace {

using json = nlohmann::json;

std::string jsonString(const std::string& text) { return json(text).dump(-1, ' ', false, json::error_handler_t::strict); }

// Builds the value from parser events, like the library's own DOM builder, but refuses a
// duplicate key and stops at the first bracket beyond the depth limit instead of parsing on.
// A value that `keepsAsText` names is not built: its compact text is written as it is read, and
// lands in the result as a JSON string (a megabyte of "{}" would otherwise be a million objects).
class StrictBuilder {
 public:
  StrictBuilder(json& root, const KeepsAsText* keepsAsText) : root_(root), keepsAsText_(keepsAsText) {}

  bool null() { return scalar(nullptr, [] { return std::string("null"); }); }
  bool boolean(bool value) { return scalar(value, [value] { return std::string(value ? "true" : "false"); }); }
  bool number_integer(json::number_integer_t value) {
    return scalar(value, [value] { return std::to_string(value); });
  }
  bool number_unsigned(json::number_unsigned_t value) {
    return scalar(value, [value] { return std::to_string(value); });
  }
  bool number_float(json::number_float_t value, const json::string_t& written) {
    // Kept as written: read again it is the same number, and "1e9" does not grow into "1000000000.0".
    return std::isfinite(value) && scalar(value, [&written] { return written; });
  }
  bool string(json::string_t& value) { return scalar(std::move(value), [&value] { return jsonString(value); }); }
  bool binary(json::binary_t&) { return false; }

  bool start_object(std::size_t) { return open(json::value_t::object); }
  bool key(json::string_t& name) {
    if (!captures_.empty()) {
      Capture& capture = captures_.back();
      if (!capture.keys.insert(name).second) return false;
      if (!capture.first) captured_ += ',';
      capture.first = false;
      captured_ += jsonString(name);
      captured_ += ':';
      return true;
    }
    auto [slot, inserted] = open_.back()->get_ref<json::object_t&>().emplace(std::move(name), nullptr);
    if (!inserted) return false;
    pendingMember_ = &slot->second;
    pendingKey_ = slot->first;
    return true;
  }
  bool end_object() { return close('}'); }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool end_array() { return close(']'); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  // An array or object being written as text: whether it has had a member yet, and its keys so far.
  struct Capture {
    bool isArray = false;
    bool first = true;
    std::unordered_set<std::string> keys;
  };

  template <class Value, class Text>
  bool scalar(Value&& value, Text&& text) {
    if (!captures_.empty()) {
      separate();
      captured_ += text();
      return true;
    }
    if (keepsNextAsText()) return place(json(text())) != nullptr;
    return place(std::forward<Value>(value)) != nullptr;
  }

  // The steps to the value about to be read, handed to keepsAsText.
  bool keepsNextAsText() {
    if (keepsAsText_ == nullptr) return false;
    if (open_.empty()) return (*keepsAsText_)(std::span<const JSONStep>());
    path_.push_back(open_.back()->is_array() ? JSONStep() : JSONStep(pendingKey_));
    const bool keeps = (*keepsAsText_)(path_);
    path_.pop_back();
    return keeps;
  }

  void separate() {
    Capture& capture = captures_.back();
    if (!capture.isArray) return;  // an object's key wrote the comma
    if (!capture.first) captured_ += ',';
    capture.first = false;
  }

  template <class Value>
  json* place(Value&& value) {
    if (open_.empty()) {
      root_ = json(std::forward<Value>(value));
      return &root_;
    }
    json* container = open_.back();
    if (container->is_array()) {
      auto& elements = container->get_ref<json::array_t&>();
      elements.emplace_back(std::forward<Value>(value));
      return &elements.back();
    }
    *pendingMember_ = json(std::forward<Value>(value));
    return pendingMember_;
  }

  bool open(json::value_t type) {
    if (open_.size() + captures_.size() >= maxJSONNestingDepth) return false;
    const char bracket = type == json::value_t::array ? '[' : '{';
    if (!captures_.empty()) {
      separate();
    } else if (keepsNextAsText()) {
      captured_.clear();
    } else {
      if (!open_.empty()) path_.push_back(open_.back()->is_array() ? JSONStep() : JSONStep(pendingKey_));
      json* container = place(type);
      if (container == nullptr) return false;
      open_.push_back(container);
      return true;
    }
    captured_ += bracket;
    captures_.push_back(Capture{type == json::value_t::array, true, {}});
    return true;
  }

  bool close(char bracket) {
    if (!captures_.empty()) {
      captured_ += bracket;
      captures_.pop_back();
      if (!captures_.empty()) return true;
      const bool placed = place(std::move(captured_)) != nullptr;
      captured_ = std::string();
      return placed;
    }
    open_.pop_back();
    if (!path_.empty() && !open_.empty()) path_.pop_back();
    return true;
  }

  json& root_;
  const KeepsAsText* keepsAsText_;
  // The arrays and objects not yet closed. An element's address stays valid while it is open,
  // because its parent receives nothing until it is closed.
  std::vector<json*> open_;
  // The steps to each open container below the top-level one: keys are views of the keys in open_.
  std::vector<JSONStep> path_;
  json* pendingMember_ = nullptr;
  std::string_view pendingKey_;
  // The value being kept as text, and its arrays and objects not yet closed.
  std::string captured_;
  std::vector<Capture> captures_;
};

bool startsWithByteOrderMark(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF"; }

}  // namespace

std::optional<json> parseStrictJSON(std::string_view text) { return parseStrictJSON(text, nullptr); }

std::optional<json> parseStrictJSON(std::string_view text, const KeepsAsText* keepsAsText) {
  // The library would skip a byte-order mark silently; the format has none.
  if (text.size() > maxJSONDocumentBytes || startsWithByteOrderMark(text)) return std::nullopt;
  // The library's lexer takes a NUL byte for the end of the input, so "{...}\0garbage" would pass as
  // the object alone. JSON text never holds a raw NUL (inside strings it must be escaped).
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  json root;
  StrictBuilder builder(root, keepsAsText);
  try {
    // The library's lexer rejects ill-formed UTF-8 and lone surrogates; strict mode rejects
    // anything after the value.
    if (!json::sax_parse(text, &builder, json::input_format_t::json, true, false)) return std::nullopt;
  } catch (const std::bad_alloc&) {
    throw;  // running out of memory is not a property of the text
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return root;
}

std::optional<std::string> writeCompactJSON(const json& value, std::size_t maxBytes) {
  try {
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::strict);
    // A text can grow when written back ("1e9" becomes "1000000000.0"); one past the read limit
    // would turn a readable file into one that no longer loads.
    if (text.size() > maxBytes) return std::nullopt;
    return text;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace brellan
