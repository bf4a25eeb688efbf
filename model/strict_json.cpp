#include "model/strict_json.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "model/json_limits.h"

namespace brellan {
namespace {

using json = nlohmann::json;

// Builds the value from parser events, like the library's own DOM builder, but refuses a
// duplicate key and stops at the first bracket beyond the depth limit instead of parsing on.
class StrictBuilder {
 public:
  explicit StrictBuilder(json& root) : root_(root) {}

  bool null() { return place(nullptr) != nullptr; }
  bool boolean(bool value) { return place(value) != nullptr; }
  bool number_integer(json::number_integer_t value) { return place(value) != nullptr; }
  bool number_unsigned(json::number_unsigned_t value) { return place(value) != nullptr; }
  bool number_float(json::number_float_t value, const json::string_t&) {
    return std::isfinite(value) && place(value) != nullptr;
  }
  bool string(json::string_t& value) { return place(std::move(value)) != nullptr; }
  bool binary(json::binary_t&) { return false; }

  bool start_object(std::size_t) { return open(json::value_t::object); }
  bool key(json::string_t& name) {
    auto [slot, inserted] = open_.back()->get_ref<json::object_t&>().emplace(std::move(name), nullptr);
    if (!inserted) return false;
    pendingMember_ = &slot->second;
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(json::value_t::array); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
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
    if (open_.size() >= maxJSONNestingDepth) return false;
    json* container = place(type);
    if (container == nullptr) return false;
    open_.push_back(container);
    return true;
  }

  bool close() {
    open_.pop_back();
    return true;
  }

  json& root_;
  // The arrays and objects not yet closed. An element's address stays valid while it is open,
  // because its parent receives nothing until it is closed.
  std::vector<json*> open_;
  json* pendingMember_ = nullptr;
};

bool startsWithByteOrderMark(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF"; }

}  // namespace

std::optional<json> parseStrictJSON(std::string_view text) {
  // The library would skip a byte-order mark silently; the format has none.
  if (text.size() > maxJSONDocumentBytes || startsWithByteOrderMark(text)) return std::nullopt;
  // The library's lexer takes a NUL byte for the end of the input, so "{...}\0garbage" would pass as
  // the object alone. JSON text never holds a raw NUL (inside strings it must be escaped).
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  json root;
  StrictBuilder builder(root);
  try {
    // The library's lexer rejects ill-formed UTF-8 and lone surrogates; strict mode rejects
    // anything after the value.
    if (!json::sax_parse(text, &builder, json::input_format_t::json, true, false)) return std::nullopt;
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
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace brellan
