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

// The string at `key` of the object, or empty when it is absent or not a string.
std::string stringField(od::object& object, std::string_view key, std::size_t maxBytes = maxKeptTextBytes) {
  std::string_view value;
  if (object.find_field_unordered(key).get_string().get(value) != simdjson::SUCCESS) return {};
  return std::string(leadingBytes(value, maxBytes));
}

bool boolField(od::object& object, std::string_view key) {
  bool value = false;
  return object.find_field_unordered(key).get_bool().get(value) == simdjson::SUCCESS && value;
}

SessionContext contextOf(od::object& context) {
  return SessionContext{stringField(context, "repository"), stringField(context, "gitRoot"), stringField(context, "cwd")};
}

// What a permission asks for, in the order the widget's question names it.
std::string permissionTarget(od::object& request) {
  for (const std::string_view key : {"fullCommandText", "fileName", "path", "url", "toolName"}) {
    std::string value = stringField(request, key);
    if (!value.empty()) return value;
  }
  return stringField(request, "kind");
}

void decodeData(od::object& data, LogEvent& event) {
  switch (event.kind) {
    case EventKind::sessionStart:
    case EventKind::sessionResume: {
      od::object context;
      if (data.find_field_unordered("context").get_object().get(context) == simdjson::SUCCESS) {
        event.context = contextOf(context);
      }
      break;
    }
    case EventKind::contextChanged:
      event.context = contextOf(data);
      break;
    case EventKind::userMessage:
      event.text = stringField(data, "content");
      break;
    case EventKind::toolStart: {
      event.callID = stringField(data, "toolCallId");
      event.toolName = stringField(data, "toolName");
      od::object arguments;
      if (data.find_field_unordered("arguments").get_object().get(arguments) == simdjson::SUCCESS) {
        if (event.toolName == "report_intent") event.text = stringField(arguments, "intent");
        if (event.toolName == "ask_user") event.text = stringField(arguments, "question");
      }
      break;
    }
    case EventKind::toolComplete:
      event.callID = stringField(data, "toolCallId");
      break;
    case EventKind::permissionRequested: {
      event.callID = stringField(data, "requestId");
      event.resolvedByHook = boolField(data, "resolvedByHook");
      od::object request;
      if (data.find_field_unordered("permissionRequest").get_object().get(request) == simdjson::SUCCESS) {
        event.text = permissionTarget(request);
      }
      break;
    }
    case EventKind::permissionCompleted:
      event.callID = stringField(data, "requestId");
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
  std::string_view type;
  if (document.get_object().get(object) != simdjson::SUCCESS ||
      object.find_field_unordered("type").get_string().get(type) != simdjson::SUCCESS) {
    return std::nullopt;
  }
  LogEvent event;
  event.kind = kindOf(type);
  od::value agent;
  event.fromSubAgent = object.find_field_unordered("agentId").get(agent) == simdjson::SUCCESS && !agent.is_null();
  std::string_view timestamp;
  if (object.find_field_unordered("timestamp").get_string().get(timestamp) == simdjson::SUCCESS) {
    event.timestamp = parseTimestamp(timestamp);
  }
  od::object data;
  if (event.kind != EventKind::other && !event.fromSubAgent &&
      object.find_field_unordered("data").get_object().get(data) == simdjson::SUCCESS) {
    decodeData(data, event);
  }
  return event;
}

}  // namespace brellan::companion
