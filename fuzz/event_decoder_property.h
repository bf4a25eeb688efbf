#pragma once
// The property of the companion's event-log decoder, shared by its fuzzer and the corpus test. The
// input is a piece of log: each "\n"-separated line is decoded as the companion decodes it, and
//   - decoding is total: it never throws (a throw fails the fuzzer and the test alike);
//   - what it keeps is bounded: no text over maxKeptTextBytes, none cut inside a UTF-8 sequence;
//   - it depends on the line alone: the decoder reused after the lines before it, a fresh one, and
//     the in-place reading of the line followed by any padding bytes all make the same event;
//   - a refused line stays refused, and a cut line (not ending in "}") is never taken;
//   - a sub-agent's event and an event of a type the companion does not act on carry no fields.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/copilot/event_decoder.h"

namespace brellan::fuzz {

inline bool endsInsideACharacter(std::string_view text) {
  // The last lead byte of a multibyte sequence, and the continuation bytes after it.
  std::size_t continuation = 0;
  for (std::size_t i = text.size(); i-- > 0;) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) {
      if (++continuation > 3) return false;
      continue;
    }
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > 1 && continuation + 1 < length;
  }
  return false;
}

inline std::optional<std::string> boundedTextViolation(const companion::LogEvent& event) {
  std::vector<std::string_view> texts{event.text, event.toolName, event.callID, event.activity, event.copilotVersion,
                                      event.context ? std::string_view(event.context->repository) : "",
                                      event.context ? std::string_view(event.context->gitRoot) : "",
                                      event.context ? std::string_view(event.context->cwd) : ""};
  for (const auto& intention : event.intentions) texts.insert(texts.end(), {intention.callID, intention.summary});
  for (const std::string_view text : texts) {
    if (text.size() > companion::maxKeptTextBytes) return "a kept text is over its bound";
    // The parser refuses a line that is not UTF-8, so only a cut can end a text inside a character.
    if (endsInsideACharacter(text)) return "a kept text is cut inside a character";
  }
  return std::nullopt;
}

inline bool carriesFields(const companion::LogEvent& event) {
  return event.context || !event.text.empty() || !event.toolName.empty() || !event.callID.empty() ||
         event.resolvedByHook || !event.activity.empty() || !event.intentions.empty() || !event.copilotVersion.empty();
}

inline std::optional<std::string> lineViolation(std::string_view line, companion::EventDecoder& reused) {
  const auto event = reused.decode(line);
  companion::EventDecoder fresh;
  if (fresh.decode(line) != event) return "a fresh decoder decodes the line differently";

  // In place, with padding bytes that would extend an unfinished object or string if read.
  std::string padded(line);
  for (std::size_t i = 0; i < simdjson::SIMDJSON_PADDING; ++i) padded += "\"}],:1"[i % 6];
  if (reused.decodePadded(std::string_view(padded).substr(0, line.size())) != event) {
    return "the in-place reading depends on the bytes after the line";
  }
  if (!event) return std::nullopt;

  std::string_view trimmed = line;
  while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t' || trimmed.back() == '\r')) {
    trimmed.remove_suffix(1);
  }
  if (trimmed.empty() || trimmed.back() != '}') return "a line that does not end in \"}\" is taken";
  if ((event->fromSubAgent || event->kind == companion::EventKind::other) && carriesFields(*event)) {
    return "an event the companion does not act on carries fields";
  }
  return boundedTextViolation(*event);
}

inline std::optional<std::string> eventDecoderViolation(std::string_view log) {
  companion::EventDecoder reused;
  for (std::size_t start = 0; start <= log.size();) {
    const std::size_t newline = std::min(log.find('\n', start), log.size());
    if (auto violation = lineViolation(log.substr(start, newline - start), reused)) return violation;
    start = newline + 1;
  }
  return std::nullopt;
}

}  // namespace brellan::fuzz
