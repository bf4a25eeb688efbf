#pragma once
// The companion's own record of which sessions the user pinned, kept across restarts in
// $XDG_STATE_HOME/brellan-companion/pins.json (default ~/.local/state/brellan-companion/pins.json).
//
// It stays small whatever the actions file held: a pin is kept while its session's folder exists,
// and for pinForgetSeconds after it was last seen; at most maxAbsentPins pins of sessions that are
// not there are kept, the most recently seen first. The drain record is a count and a digest of the
// list, not the list.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/file_change.h"

namespace brellan::companion {

inline constexpr double pinForgetSeconds = 30 * 24 * 3600.0;
inline constexpr std::size_t maxAbsentPins = 1000;

// What the last drain read: its list's length and a digest of its ids, in order.
struct DrainedList {
  std::size_t count = 0;
  std::uint64_t digest = 0;
  friend bool operator==(const DrainedList&, const DrainedList&) = default;
};

// The digest of the first `count` ids of a list (FNV-1a over each id's length and bytes).
std::uint64_t digestOfList(const std::vector<std::string>& ids, std::size_t count);

struct PinState {
  std::set<std::string> pinned;
  // When each pinned session's folder was last seen (seconds since 2001-01-01 UTC); a pin without
  // an entry has not been judged yet.
  std::map<std::string, double> seenAt;
  // Counts the drains of the actions file. The file carries the count of the drain that last
  // cleared it, which tells a list already applied (by a drain that stopped before clearing it)
  // from new presses.
  std::int64_t drainGeneration = 0;
  DrainedList lastDrained;  // every press of it applied

  friend bool operator==(const PinState&, const PinState&) = default;
};

// Which sessions still exist, and the time, for forgetting the pins of sessions long gone.
struct PinRetention {
  std::function<bool(const std::string& id)> isSession;  // unset: every pin counts as a session's
  double now = 0;
};

// Brings `seenAt` up to `now` for the pins of sessions there, and forgets the pins of sessions gone
// for longer than pinForgetSeconds, then the least recently seen past maxAbsentPins. True when a
// pin was forgotten or a time moved by more than a day (worth saving).
bool forgetLongGonePins(PinState& state, const PinRetention& retention);

// The file's default place; absent when neither an absolute XDG_STATE_HOME nor a home folder is known.
std::optional<std::filesystem::path> defaultPinStateFile();

enum class PinFileRead {
  missing,     // nothing there, or its folder cannot exist (a file in the way): no pin was ever saved
  read,        // decoded
  refused,     // read but not decodable, or over the read limit: to be moved aside
  unreadable,  // there but cannot be read (permissions, I/O error, not a regular file)
};

struct LoadedPinState {
  PinState state;
  PinFileRead outcome = PinFileRead::missing;
};

// Reads the file. Pins past maxAbsentPins that `retention` says are not sessions are left out as
// they are read, so a file of any size costs about its own size.
LoadedPinState readPinState(const std::filesystem::path& file, const PinRetention& retention = {});

// The state alone; a file that is missing or cannot be decoded is the empty state.
PinState loadPinState(const std::filesystem::path& file);

// Renames a refused file to pins.json.unreadable-<UTC time> beside it; the new name, or absent.
std::optional<std::filesystem::path> movePinStateAside(const std::filesystem::path& file);

// Replaces the file atomically (mode 0600), creating its folder (0700) when missing. Done, or
// writeFailed with the file and the errno of the call that failed.
FileChange savePinState(const std::filesystem::path& file, const PinState& state);

}  // namespace brellan::companion
