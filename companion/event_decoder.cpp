/*
 * Decodes one line of a session log into a LogEvent, or nothing when the line looks cut, is
 * malformed where it is read or has no `type`. decode() copies the line into a padded buffer and
 * decodePadded() works in place; both trim and check the line's end, then call parse(). parse()
 * reads the common fields and leaves those of each kind to decodeData(). One FieldReader serves
 * the whole line and its error flag stays set, so parse() can check it once at the end.
 */
#include "companion/event_decoder.h"

#include <array>
#include <utility>

#include "companion/iso_timestamp.h"
#include "companion/untrusted_text.h"

namespace brellan::companion {
namespace {

namespace od = simdjson::ondemand;

// A buffer kept after a huge line would stay resident for the companion's whole life.
constexpr std::size_t keptBufferBytes = 1u << 20;

// Matches the whole name exactly, so an unlisted type becomes `other`, for which parse() skips the
// data.
EventKind kindOf(std::string_view type) {
  static constexpr std::array<std::pair<std::string_view, EventKind>, 14> kinds{{
      {"session.start", EventKind::sessionStart},
      {"session.resume", EventKind::sessionResume},
      {"session.context_changed", EventKind::contextChanged},
      {"session.shutdown", EventKind::sessionShutdown},
      {"user.message", EventKind::userMessage},
      {"assistant.turn_start", EventKind::turnStart},
      {"assistant.turn_end", EventKind::turnEnd},
      {"abort", EventKind::abort},
      {"session.task_complete", EventKind::taskComplete},
      {"session.error", EventKind::sessionError},
      {"tool.execution_start", EventKind::toolStart},
      {"tool.execution_complete", EventKind::toolComplete},
      {"permission.requested", EventKind::permissionRequested},
      {"permission.completed", EventKind::permissionCompleted},
  }};
  for (const auto& [name, kind] : kinds) {
    if (name == type) return kind;
  }
  return EventKind::other;
}

// Looks fields up in one line. A missing field, or one of another type, leaves the parser where it
// was; any other error means a malformed object was met on the way, after which the parser must not
// be used again (it would read through a null pointer): the line is then refused.
class FieldReader {
 public:
  bool broken() const { return broken_; }

  // The type of `out` decides what is accepted: asking for a string where a number stands gives
  // false without breaking the reader. The search is unordered, so the fields of a line may come
  // in any order.
  template <class Value>
  bool find(od::object& object, std::string_view key, Value& out) {
    if (broken_) return false;
    return succeeded(object.find_field_unordered(key).get(out));
  }

  // The string at `key`, or empty when it is absent or not a string.
  std::string string(od::object& object, std::string_view key) {
    std::string_view value;
    // Copies the text, because the view points into memory the parser reuses for the next line,
    // and caps it at maxKeptTextBytes.
    return find(object, key, value) ? std::string(leadingBytes(value, maxKeptTextBytes)) : std::string();
  }

  bool flag(od::object& object, std::string_view key) {
    bool value = false;
    return find(object, key, value) && value;
  }

  bool isNull(od::value& value) {
    bool null = false;
    return succeeded(value.is_null().get(null)) && null;
  }

 private:
  bool succeeded(simdjson::error_code error) {
    if (error == simdjson::SUCCESS) return true;
    if (error != simdjson::NO_SUCH_FIELD && error != simdjson::INCORRECT_TYPE) broken_ = true;
    return false;
  }

  bool broken_ = false;
};

SessionContext contextOf(FieldReader& fields, od::object& context) {
  return SessionContext{fields.string(context, "repository"), fields.string(context, "gitRoot"),
                        fields.string(context, "cwd")};
}

// What a permission asks for, in the order the widget's question names it.
std::string permissionTarget(FieldReader& fields, od::object& request) {
  // The first key with non-empty text wins: a request with `path` "a.txt" and `toolName` "edit"
  // gives "a.txt". An empty value counts as missing.
  for (const std::string_view key : {"fullCommandText", "fileName", "path", "url", "toolName"}) {
    std::string value = fields.string(request, key);
    if (!value.empty()) return value;
  }
  return fields.string(request, "kind");
}

void decodeData(FieldReader& fields, od::object& data, LogEvent& event) {
  switch (event.kind) {
    case EventKind::sessionStart:
    case EventKind::sessionResume: {
      od::object context;
      if (fields.find(data, "context", context)) event.context = contextOf(fields, context);
      break;
    }
    case EventKind::contextChanged:
      // Here the context fields sit in `data` itself, not in a nested `context` object as in the
      // cases above.
      event.context = contextOf(fields, data);
      break;
    case EventKind::userMessage:
      event.text = fields.string(data, "content");
      break;
    case EventKind::toolStart: {
      event.callID = fields.string(data, "toolCallId");
      event.toolName = fields.string(data, "toolName");
      od::object arguments;
      // Looked up after the other fields, since a nested object has to be finished before its
      // parent is searched again. The tool name must also be known by now to pick the argument.
      if (fields.find(data, "arguments", arguments)) {
        if (event.toolName == "report_intent") event.text = fields.string(arguments, "intent");
        if (event.toolName == "ask_user") event.text = fields.string(arguments, "question");
      }
      break;
    }
    case EventKind::toolComplete:
      event.callID = fields.string(data, "toolCallId");
      break;
    case EventKind::permissionRequested: {
      // Both permission events store `requestId` as the call id, as both tool events store
      // `toolCallId`, so an end can be matched with its start.
      event.callID = fields.string(data, "requestId");
      event.resolvedByHook = fields.flag(data, "resolvedByHook");
      od::object request;
      if (fields.find(data, "permissionRequest", request)) event.text = permissionTarget(fields, request);
      break;
    }
    case EventKind::permissionCompleted:
      event.callID = fields.string(data, "requestId");
      break;
    default:
      break;
  }
}

}  // namespace

namespace {

// The parser reads fields lazily and would take the fields before a cut: a whole object ends in "}".
bool endsLikeAnObject(std::string_view& line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\t')) line.remove_suffix(1);
  // A cut line such as {"type":"abort" is refused here. The trimming above changes the caller's
  // view, so the blanks are not parsed either.
  return !line.empty() && line.back() == '}';
}

}  // namespace

std::optional<LogEvent> EventDecoder::decode(std::string_view line) {
  if (!endsLikeAnObject(line)) return std::nullopt;
  padded_.assign(line);
  // simdjson may read up to SIMDJSON_PADDING bytes past the end of the line, so the buffer must
  // really be that much longer.
  padded_.resize(line.size() + simdjson::SIMDJSON_PADDING, '\0');
  auto event = parse(padded_.data(), line.size(), padded_.size());
  // Swapping with an empty string releases the memory, which clear() need not do. It has to wait
  // until parse() is done reading the buffer.
  if (padded_.capacity() > keptBufferBytes) std::string().swap(padded_);
  return event;
}

// The caller must provide SIMDJSON_PADDING readable bytes after the line; nothing here can check
// it. Trimming only shortens the line, so the guarantee still holds.
std::optional<LogEvent> EventDecoder::decodePadded(std::string_view line) {
  if (!endsLikeAnObject(line)) return std::nullopt;
  return parse(line.data(), line.size(), line.size() + simdjson::SIMDJSON_PADDING);
}

std::optional<LogEvent> EventDecoder::parse(const char* bytes, std::size_t length, std::size_t capacity) {
  od::document document;
  if (parser_.iterate(bytes, length, capacity).get(document) != simdjson::SUCCESS) return std::nullopt;
  od::object object;
  if (document.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
  FieldReader fields;
  std::string_view type;
  if (!fields.find(object, "type", type)) return std::nullopt;
  LogEvent event;
  event.kind = kindOf(type);
  od::value agent;
  event.fromSubAgent = fields.find(object, "agentId", agent) && !fields.isNull(agent);
  std::string_view timestamp;
  if (fields.find(object, "timestamp", timestamp)) event.timestamp = parseTimestamp(timestamp);
  od::object data;
  // Events of a sub-agent keep their kind and timestamp but get no text, ids or context.
  if (event.kind != EventKind::other && !event.fromSubAgent && fields.find(object, "data", data)) {
    decodeData(fields, data, event);
  }
  // Up to here a malformed object has looked just like a missing field; without this check a
  // half-filled event would be returned.
  if (fields.broken()) return std::nullopt;
  return event;
}

}  // namespace brellan::companion
