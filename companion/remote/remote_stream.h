#pragma once
// The line stream between `brellan-companion serve --stdio` on another machine and the `run` that
// follows it (docs/companion.md, "Remote machines"). Each line the machine sends is one whole JSON
// object, its snapshot with the stream's own top-level members; each line sent to it is one pin
// press. Everything read from a remote is untrusted: bounded, cleaned like Copilot's texts, and
// refused whole with a reason when it does not fit the format.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/widget_snapshot.h"
#include "platform/foundation/date.h"

namespace brellan::companion {

inline constexpr int remoteStreamVersion = 1;
inline constexpr const char* remoteStreamKey = "brellanStream";  // its value: the version
// A line longer than this is refused and never held whole.
inline constexpr std::size_t maxRemoteLineBytes = 512 * 1024;
// A line listing more sessions is refused; the first 50 after ordering are shown (as locally).
inline constexpr std::size_t maxRemoteLineSessions = 200;
inline constexpr std::size_t maxPressLineBytes = 4096;
// The longest name of a remote, in bytes.
inline constexpr std::size_t maxRemoteNameBytes = 64;

// The line a serving machine sends for its snapshot (without the "\n"); its `savedAt` is that
// machine's clock. Absent when the snapshot cannot be encoded.
std::optional<std::string> encodeRemoteLine(const WidgetSnapshot& snapshot, const std::string& machine);

struct RemoteUpdate {
  std::string announcedMachine;  // the name the machine gives itself, cleaned; may be empty
  // The machine's rows as the local widget shows them: ids "NAME/<id>", `machine` NAME, times moved
  // from the machine's clock to ours, texts cleaned.
  std::vector<WidgetSnapshot::Session> sessions;
};

struct DecodedRemoteLine {
  std::optional<RemoteUpdate> update;
  std::string refusal;  // why the line was refused, in a few words, when `update` is absent
};

// How far our clock is ahead of the remote's, as the rows are moved by it. It is set by the first
// line and changed only when a line says it moved by more than clockSlackSeconds, so that rows do not
// change with every line's transit time; clocks within that of each other count as the same.
inline constexpr double clockSlackSeconds = 2;
struct ClockOffset {
  std::optional<double> seconds;
};

// One line from the remote called `name`, read at `localNow`.
DecodedRemoteLine decodeRemoteLine(std::string_view line, const std::string& name, foundation::Date localNow,
                                   ClockOffset& offset);

// The id a remote's session has locally, and back: "NAME/<id>". A local id never holds a "/".
std::string localRemoteID(const std::string& name, std::string_view remoteID);
struct RemoteSessionID {
  std::string name;
  std::string id;
};
std::optional<RemoteSessionID> splitRemoteID(std::string_view localID);

// A pin press for the remote's session `remoteID`, as one line (with its "\n").
std::string encodePressLine(const std::string& remoteID);
// The session id a press line names; absent when the line is not one.
std::optional<std::string> decodePressLine(std::string_view line);

// Whether a text can name a remote: 1 to 64 bytes of UTF-8, no control characters, no "/", no
// white space at either end.
bool isRemoteName(std::string_view name);

}  // namespace brellan::companion
