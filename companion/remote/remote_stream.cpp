/*
 * Translates between snapshots and the lines exchanged with a remote machine, in both directions.
 * A serving machine's snapshot goes out through encodeRemoteLine, and decodeRemoteLine checks it
 * and rebuilds it as rows with local ids, cleaned texts and times on our clock. A pin press
 * travels the other way through encodePressLine and decodePressLine, carrying the remote's own id,
 * which splitRemoteID recovers from a local one. The only state kept between lines is the caller's
 * ClockOffset, so successive lines of one remote must be given the same one.
 */
#include "companion/remote/remote_stream.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

#include "companion/copilot/copilot_folder.h"
#include "companion/core/untrusted_text.h"
#include "model/json_refusal.h"
#include "model/snapshot_json.h"

namespace brellan::companion {
namespace {

// Counted in characters. The decoder first cuts a text to four times as many bytes, the most that
// UTF-8 needs for them, so that cleaning never runs over a huge text.
constexpr std::size_t maxStatusCharacters = 32;
constexpr std::size_t maxRepoCharacters = 200;
constexpr std::size_t maxAgentCharacters = 40;
constexpr std::int64_t maxProgress = 1'000'000'000;
// An age past a century is a broken clock, not a session.
constexpr double maxAgeSeconds = 100 * 365.25 * 24 * 3600;

// The string member `key` of an object's kept members, if there is one.
std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

DecodedRemoteLine refused(std::string reason) { return DecodedRemoteLine{std::nullopt, std::move(reason)}; }

}  // namespace

// A name passes only if cleaning leaves it unchanged, so the name shown is exactly the one
// configured. A "/" is refused because splitRemoteID takes the first one as the end of the name.
bool isRemoteName(std::string_view name) {
  if (name.empty() || name.size() > maxRemoteNameBytes || name.find('/') != std::string_view::npos) return false;
  return cleanText(name, maxRemoteNameBytes) == name;
}

std::string localRemoteID(const std::string& name, std::string_view remoteID) {
  std::string id = name;
  id += '/';
  id += remoteID;
  return id;
}

// Splits at the first "/": "build1/abc" gives "build1" and "abc". Without a "/", or with nothing
// before or after it, the result is absent, which is how a local session's id is told apart.
std::optional<RemoteSessionID> splitRemoteID(std::string_view localID) {
  const auto slash = localID.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash + 1 == localID.size()) return std::nullopt;
  return RemoteSessionID{std::string(localID.substr(0, slash)), std::string(localID.substr(slash + 1))};
}

// Works on a copy because the snapshot's own extra members are replaced by the stream's. The size
// limit is the one decodeRemoteLine applies.
std::optional<std::string> encodeRemoteLine(const WidgetSnapshot& snapshot, const std::string& machine) {
  WidgetSnapshot line = snapshot;
  line.extra = UnknownMembers::fromObject({{remoteStreamKey, remoteStreamVersion}, {"machine", machine}});
  return encodeSnapshot(line, maxRemoteLineBytes);
}

DecodedRemoteLine decodeRemoteLine(std::string_view line, const std::string& name, foundation::Date localNow,
                                   ClockOffset& offset) {
  if (line.size() > maxRemoteLineBytes) return refused("a line longer than 512 KiB");
  // Accepts a line ended by CR LF; the size check above has already counted the CR.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  JSONRefusal why;
  auto snapshot = decodeSnapshot(line, &why);
  if (!snapshot) return refused("not a snapshot line: " + cleanText(describeRefusal(why), 200));
  nlohmann::json top = snapshot->extra.empty() ? nlohmann::json::object() : snapshot->extra.toObject();
  const auto version = top.find(remoteStreamKey);
  if (version == top.end()) return refused(std::string("no \"") + remoteStreamKey + "\" member");
  // The type is tested first because get would throw on a string; 1.0 is refused too, not being an
  // integer.
  if (!version->is_number_integer() || version->get<std::int64_t>() != remoteStreamVersion) {
    return refused("stream version " + cleanText(version->dump(), 20) + " is not understood (this companion reads 1)");
  }
  if (snapshot->sessions.size() > maxRemoteLineSessions) {
    return refused("more than " + std::to_string(maxRemoteLineSessions) + " sessions");
  }
  RemoteUpdate update;
  update.announcedMachine = cleanText(stringMember(top, "machine").value_or(""), maxRemoteNameBytes);
  // Times are taken relative to the machine's own clock: a skewed clock moves nothing.
  const double remoteNow = snapshot->savedAt.secondsSinceReferenceDate;
  const double measured = localNow.secondsSinceReferenceDate - remoteNow;
  if (!std::isfinite(measured)) return refused("a clock that is not a number");
  // A first line measuring 100 s sets 100; a later 101.5 differs by 1.5 and leaves it, while 103
  // replaces it. A measurement of at most 2 s either way is stored as 0, so nearly equal clocks
  // shift no row.
  if (!offset.seconds || std::fabs(*offset.seconds - measured) > clockSlackSeconds) {
    offset.seconds = std::fabs(measured) <= clockSlackSeconds ? 0.0 : measured;
  }
  std::set<std::string> seen;
  for (auto& session : snapshot->sessions) {
    // One bad id refuses the whole line, including the rows already built.
    if (!isSessionFolderName(session.id)) return refused("a session id that is not a plain name");
    if (!seen.insert(session.id).second) continue;  // the first of an id stands, as the widget's pin finds it
    // Built from an empty row, so a member the remote sent reaches the widget only if it is copied
    // here.
    WidgetSnapshot::Session row;
    row.id = localRemoteID(name, session.id);
    row.title = cleanText(leadingBytes(session.title, 4 * maxTitleCharacters), maxTitleCharacters);
    row.repo = cleanText(leadingBytes(session.repo, 4 * maxRepoCharacters), maxRepoCharacters);
    row.status = SessionStatus::fromKeyword(
        cleanText(leadingBytes(session.status.keyword(), 4 * maxStatusCharacters), maxStatusCharacters));
    row.activity = cleanText(leadingBytes(session.activity, 4 * maxActivityCharacters), maxActivityCharacters);
    if (session.question) {
      row.question = cleanText(leadingBytes(*session.question, 4 * maxQuestionCharacters), maxQuestionCharacters);
    }
    // Each count is bounded on its own: -5 becomes 0, and done may still exceed total.
    row.done = std::clamp<std::int64_t>(session.done, 0, maxProgress);
    row.total = std::clamp<std::int64_t>(session.total, 0, maxProgress);
    // Never later than the line's own time, nor older than a century before it.
    double age = remoteNow - session.updatedAt.secondsSinceReferenceDate;
    if (!std::isfinite(age)) age = maxAgeSeconds;
    const double updated = age < 0 ? remoteNow : age > maxAgeSeconds ? remoteNow - maxAgeSeconds
                                                                      : session.updatedAt.secondsSinceReferenceDate;
    // The bounds are applied on the remote's clock and the offset is added last: a row stamped
    // 1030 in a line saved at 1000 is held to 1000, then becomes 1100 with an offset of 100.
    row.updatedAt = foundation::Date{updated + *offset.seconds};
    if (session.pinned.value_or(false)) row.pinned = true;
    // This is the configured name, not the one the machine announces. Of the session's other extra
    // members only a non-empty agent is carried over.
    nlohmann::json extra{{"machine", name}};
    if (!session.extra.empty()) {
      if (auto agent = stringMember(session.extra.toObject(), "agent")) {
        if (std::string cleaned = cleanText(leadingBytes(*agent, 4 * maxAgentCharacters), maxAgentCharacters);
            !cleaned.empty()) {
          extra["agent"] = std::move(cleaned);
        }
      }
    }
    row.extra = UnknownMembers::fromObject(extra);
    update.sessions.push_back(std::move(row));
  }
  return DecodedRemoteLine{std::move(update), {}};
}

// JSON escapes a line break inside the id, so the press stays one line; invalid UTF-8 is replaced
// instead of making dump throw.
std::string encodePressLine(const std::string& remoteID) {
  return nlohmann::json{{"togglePin", remoteID}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::optional<std::string> decodePressLine(std::string_view line) {
  if (line.size() > maxPressLineBytes) return std::nullopt;
  const nlohmann::json press = nlohmann::json::parse(line, nullptr, false);
  if (!press.is_object()) return std::nullopt;
  auto id = stringMember(press, "togglePin");
  // The same id rule as for received sessions, so whatever decodeRemoteLine accepts can also be
  // pressed.
  if (!id || !isSessionFolderName(*id)) return std::nullopt;
  return id;
}

}  // namespace brellan::companion
