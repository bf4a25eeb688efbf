#include "companion/copilot/event_decoder.h"

#include <array>
#include <utility>

#include "companion/core/iso_timestamp.h"
#include "companion/core/untrusted_text.h"

namespace brellan::companion {
namespace {

namespace od = simdjson::ondemand;

// A buffer kept after a huge line would stay resident for the companion's whole life.
constexpr std::size_t keptBufferBytes = 1u << 20;

EventKind kindOf(std::string_view type) {
  static constexpr std::array<std::pair<std::string_view, EventKind>, 16> kinds{{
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
      {"assistant.message", EventKind::assistantMessage},
      {"human_response.recorded", EventKind::humanResponse},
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

  // Each look-up starts at the object's first field. A look-up that starts further on wraps around
  // to the start and, trusting that the fields before were checked on the first pass, reads them
  // unchecked; on a malformed line (a child object with a stray ':' in it, say) that pass runs off
  // the object's end and the parser's own assumptions fail.
  template <class Value>
  bool find(od::object& object, std::string_view key, Value& out) {
    if (broken_) return false;
    bool hasFields = false;
    if (!succeeded(object.reset().get(hasFields)) || !hasFields) return false;
    return succeeded(object.find_field_unordered(key).get(out));
  }

  // The string at `key`, or empty when it is absent or not a string.
  std::string string(od::object& object, std::string_view key) {
    std::string_view value;
    return find(object, key, value) ? std::string(leadingBytes(value, maxKeptTextBytes)) : std::string();
  }

  bool flag(od::object& object, std::string_view key) {
    bool value = false;
    return find(object, key, value) && value;
  }

  // The first field of an object, as its key and value; false when it has none.
  bool firstField(od::object& object, od::object& value) {
    if (broken_) return false;
    for (auto item : object) {
      od::field field;
      if (!succeeded(std::move(item).get(field))) return false;
      return succeeded(field.value().get_object().get(value));
    }
    return false;
  }

  // The next element of an array as an object; false (and done with the array) on any error.
  bool element(simdjson::simdjson_result<od::value> item, od::object& out) {
    return !broken_ && succeeded(item.get_object().get(out));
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
  for (const std::string_view key : {"fullCommandText", "fileName", "path", "url", "toolName"}) {
    std::string value = fields.string(request, key);
    if (!value.empty()) return value;
  }
  return fields.string(request, "kind");
}

// The question of an ask_user call: its message (forms, since 1.0.80), else its question (older
// logs), else the form's own title, else the description of the form's first field.
std::string askUserQuestion(FieldReader& fields, od::object& arguments) {
  for (const std::string_view key : {"message", "question"}) {
    std::string value = fields.string(arguments, key);
    if (!value.empty()) return value;
  }
  od::object schema;
  if (!fields.find(arguments, "requestedSchema", schema)) return {};
  std::string title = fields.string(schema, "title");
  if (!title.empty()) return title;
  od::object properties, first;
  if (!fields.find(schema, "properties", properties) || !fields.firstField(properties, first)) return {};
  title = fields.string(first, "title");
  return title.empty() ? fields.string(first, "description") : title;
}

// The tool requests of an answer, each call's id with what the model said it is for.
void readIntentions(FieldReader& fields, od::object& data, std::vector<ToolIntention>& out) {
  od::array requests;
  if (!fields.find(data, "toolRequests", requests)) return;
  for (auto item : requests) {
    od::object request;
    if (!fields.element(item, request)) {
      if (fields.broken()) return;
      continue;
    }
    ToolIntention intention{fields.string(request, "toolCallId"), fields.string(request, "intentionSummary")};
    if (fields.broken()) return;
    if (!intention.callID.empty() && !intention.summary.empty()) out.push_back(std::move(intention));
  }
}

void decodeData(FieldReader& fields, od::object& data, LogEvent& event) {
  switch (event.kind) {
    case EventKind::sessionStart:
    case EventKind::sessionResume: {
      if (event.kind == EventKind::sessionStart) event.copilotVersion = fields.string(data, "copilotVersion");
      od::object context;
      if (fields.find(data, "context", context)) event.context = contextOf(fields, context);
      break;
    }
    case EventKind::contextChanged:
      event.context = contextOf(fields, data);
      break;
    case EventKind::userMessage:
      event.text = fields.string(data, "content");
      break;
    case EventKind::toolStart: {
      event.callID = fields.string(data, "toolCallId");
      event.toolName = fields.string(data, "toolName");
      od::object arguments;
      if (fields.find(data, "arguments", arguments)) {
        if (event.toolName == "report_intent") event.text = fields.string(arguments, "intent");
        if (event.toolName == "ask_user") event.text = askUserQuestion(fields, arguments);
        event.activity = fields.string(arguments, "description");
      }
      break;
    }
    case EventKind::toolComplete:
    case EventKind::humanResponse:
      event.callID = fields.string(data, "toolCallId");
      break;
    case EventKind::assistantMessage:
      readIntentions(fields, data, event.intentions);
      break;
    case EventKind::permissionRequested: {
      event.callID = fields.string(data, "requestId");
      event.resolvedByHook = fields.flag(data, "resolvedByHook");
      od::object request;
      if (fields.find(data, "permissionRequest", request)) {
        event.text = permissionTarget(fields, request);
        event.activity = fields.string(request, "intention");
      }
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
  return !line.empty() && line.back() == '}';
}

}  // namespace

std::optional<LogEvent> EventDecoder::decode(std::string_view line) {
  if (!endsLikeAnObject(line)) return std::nullopt;
  padded_.assign(line);
  padded_.resize(line.size() + simdjson::SIMDJSON_PADDING, '\0');
  auto event = parse(padded_.data(), line.size(), padded_.size());
  if (padded_.capacity() > keptBufferBytes) std::string().swap(padded_);
  return event;
}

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
  if (event.kind != EventKind::other && !event.fromSubAgent && fields.find(object, "data", data)) {
    decodeData(fields, data, event);
  }
  if (fields.broken()) return std::nullopt;
  return event;
}

}  // namespace brellan::companion
