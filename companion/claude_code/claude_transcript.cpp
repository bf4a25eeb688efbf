/*
 * Folds a session's transcript, line by line, into one TranscriptFacts that the caller owns and
 * passes in again with the next line. fold() parses the line, numbers it with `order` and hands it
 * on by its "type"; the user and assistant helpers then move the turn marks and keep the set of
 * open tool calls. Marks and calls are stamped with `order`, so lines must come in the order of
 * the file. A registry entry is read apart from this, from its whole text and with no state kept.
 */
#include "companion/claude_code/claude_transcript.h"

#include "companion/core/json_line.h"
#include "companion/core/iso_timestamp.h"
#include "companion/core/untrusted_text.h"

namespace brellan::companion::claude_code {
namespace {

constexpr std::size_t maxKeptBytes = 4096;
constexpr std::string_view interrupted = "[Request interrupted by user";

// The first character after blanks decides, so "  <note>" is no prompt, and neither is blank text.
// The interruption mark is looked for at the very start, with no blanks skipped.
bool isPromptText(std::string_view text) {
  // Text the CLI itself puts in a user line (command output, reminders) starts with a tag.
  const auto start = text.find_first_not_of(" \t\r\n");
  return start != std::string_view::npos && text[start] != '<' && !text.starts_with(interrupted);
}

// Open calls go with the turn: one that was interrupted may get no result, and would otherwise
// stay open.
void endTurn(TranscriptFacts& facts) {
  facts.lastTurnEnd = facts.order;
  facts.openCalls.clear();
}

void notePrompt(TranscriptFacts& facts, std::string_view text) {
  // Later prompts leave the first one alone but still begin a turn.
  if (facts.firstPrompt.empty()) facts.firstPrompt = std::string(leadingBytes(text, maxKeptBytes));
  facts.lastTurnBegin = facts.order;
}

void foldTodos(TranscriptFacts& facts, const JsonValue& input) {
  const auto todos = member(input, "todos");
  simdjson::dom::array list;
  // Without a readable list the earlier counts stay as they were.
  if (!todos || todos->get_array().get(list) != simdjson::SUCCESS) return;
  // Each call brings the whole list, so counting starts over: one item completed, one in progress
  // and one pending give 1 of 3.
  facts.todosDone = facts.todosTotal = 0;
  facts.todoInProgress.clear();
  for (const JsonValue item : list) {
    const std::optional<JsonValue> todo = item;
    const std::string_view status = stringViewAt(todo, "status");
    ++facts.todosTotal;
    if (status == "completed") ++facts.todosDone;
    if (status == "in_progress" && facts.todoInProgress.empty()) {
      facts.todoInProgress = stringAt(todo, "activeForm", maxKeptBytes);
      if (facts.todoInProgress.empty()) facts.todoInProgress = stringAt(todo, "content", maxKeptBytes);
    }
  }
}

void foldToolUse(TranscriptFacts& facts, const std::optional<JsonValue>& block) {
  const std::string id = stringAt(block, "id", 256);
  // A result finds its call by this id; without one the call could not be closed by its result.
  if (id.empty()) return;
  const auto input = member(block, "input");
  OpenToolCall call;
  call.name = stringAt(block, "name", 256);
  call.description = stringAt(input, "description", maxKeptBytes);
  call.command = stringAt(input, "command", maxKeptBytes);
  call.order = facts.order;
  if (call.name == "AskUserQuestion") {
    simdjson::dom::array questions;
    if (const auto list = member(input, "questions"); list && list->get_array().get(questions) == simdjson::SUCCESS) {
      for (const JsonValue question : questions) {
        call.question = stringAt(question, "question", maxKeptBytes);
        break;
      }
    }
  }
  if (call.name == "TodoWrite" && input) foldTodos(facts, *input);
  // The latest name and description outlive the call, which leaves openCalls with its result. A
  // call without a description keeps the earlier one.
  facts.latestToolName = call.name;
  if (!call.description.empty()) facts.latestDescription = call.description;
  facts.openCalls[id] = std::move(call);
}

void foldUser(TranscriptFacts& facts, const std::optional<JsonValue>& line) {
  if (flagAt(line, "isMeta")) return;
  const auto content = member(member(line, "message"), "content");
  if (!content) return;
  std::string_view text;
  // Content is either one string or an array of blocks; both forms go through the same tests.
  if (content->get_string().get(text) == simdjson::SUCCESS) {
    if (text.starts_with(interrupted)) {
      endTurn(facts);
    } else if (isPromptText(text)) {
      notePrompt(facts, text);
    }
    return;
  }
  simdjson::dom::array blocks;
  if (content->get_array().get(blocks) != simdjson::SUCCESS) return;
  for (const JsonValue item : blocks) {
    const std::optional<JsonValue> block = item;
    const std::string_view type = stringViewAt(block, "type");
    if (type == "tool_result") {
      // Erasing an id that is not open does nothing, as when the turn's end has already cleared
      // it.
      facts.openCalls.erase(std::string(stringViewAt(block, "tool_use_id")));
      facts.lastTurnBegin = facts.order;  // the model goes on with the result
    } else if (type == "text") {
      const std::string_view blockText = stringViewAt(block, "text");
      if (blockText.starts_with(interrupted)) {
        endTurn(facts);
      } else if (isPromptText(blockText)) {
        notePrompt(facts, blockText);
      }
    }
  }
}

void foldAssistant(TranscriptFacts& facts, const std::optional<JsonValue>& line) {
  const auto content = member(member(line, "message"), "content");
  simdjson::dom::array blocks;
  if (!content || content->get_array().get(blocks) != simdjson::SUCCESS) return;
  for (const JsonValue item : blocks) {
    const std::optional<JsonValue> block = item;
    if (stringViewAt(block, "type") == "tool_use") foldToolUse(facts, block);
  }
}

}  // namespace

void TranscriptFolder::fold(TranscriptFacts& facts, std::string_view text) {
  parser_.parse(text, [&](const JsonValue& root) {
    const std::optional<JsonValue> line = root;
    if (flagAt(line, "isSidechain")) return;
    const std::string_view type = stringViewAt(line, "type");
    if (type.empty()) return;
    // Raised before the line is handled, so the first line counted is 1 and a mark of 0 means that
    // no such event was seen.
    ++facts.order;
    if (const std::string_view stamp = stringViewAt(line, "timestamp"); !stamp.empty()) {
      // The greatest time is kept, so a line stamped earlier than one before it does not move the
      // clock back.
      if (const auto date = parseTimestamp(stamp); date && (!facts.lastTimestamp || *date > *facts.lastTimestamp)) {
        facts.lastTimestamp = *date;
      }
    }
    if (type == "user" || type == "assistant" || type == "system" || type == "attachment") {
      if (const std::string_view cwd = stringViewAt(line, "cwd"); !cwd.empty()) facts.cwd = std::string(leadingBytes(cwd, maxKeptBytes));
      const std::string_view entrypoint = stringViewAt(line, "entrypoint");
      // A line without an entrypoint leaves the earlier answer standing.
      if (!entrypoint.empty()) facts.headless = entrypoint != "cli";
    }
    if (type == "user") {
      foldUser(facts, line);
    } else if (type == "assistant") {
      foldAssistant(facts, line);
    } else if (type == "system") {
      if (stringViewAt(line, "subtype") == "turn_duration") endTurn(facts);
    } else if (type == "ai-title") {
      if (std::string title = stringAt(line, "aiTitle", maxKeptBytes); !title.empty()) facts.aiTitle = std::move(title);
    } else if (type == "custom-title") {
      if (std::string title = stringAt(line, "customTitle", maxKeptBytes); !title.empty()) facts.customTitle = std::move(title);
    }
  });
}

std::optional<RegistryEntry> parseRegistryEntry(std::string_view text) {
  JsonLineParser parser;
  std::optional<RegistryEntry> entry;
  parser.parse(text, [&](const JsonValue& root) {
    const std::optional<JsonValue> object = root;
    const auto pid = integerAt(object, "pid");
    std::string sessionId = stringAt(object, "sessionId", 256);
    // The range is checked before the cast, so the number fits pid_t unchanged.
    if (!pid || *pid <= 0 || *pid > 0x3fffffff || sessionId.empty()) return;
    RegistryEntry made;
    made.pid = static_cast<pid_t>(*pid);
    made.sessionId = std::move(sessionId);
    // A missing or negative start leaves procStart absent, while the entry itself is still used.
    if (const auto start = integerAt(object, "procStart"); start && *start >= 0) made.procStart = static_cast<std::uint64_t>(*start);
    made.status = stringAt(object, "status", 64);
    made.waitingFor = stringAt(object, "waitingFor", 256);
    made.name = stringAt(object, "name", maxKeptBytes);
    made.nameSource = stringAt(object, "nameSource", 64);
    if (const auto ms = numberAt(object, "updatedAt")) {
      // Milliseconds since 1970 become seconds, then move to Date's own epoch: 1500 gives 1.5 less
      // the offset.
      made.updatedAt = foundation::Date{*ms / 1000.0 - foundation::unixEpochToReferenceDate};
    }
    entry = std::move(made);
  });
  return entry;
}

}  // namespace brellan::companion::claude_code
