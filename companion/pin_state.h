#pragma once
// The companion's own record of which sessions the user pinned, kept across restarts in
// $XDG_STATE_HOME/brellan-companion/pins.json (default ~/.local/state/brellan-companion/pins.json).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brellan::companion {

struct PinState {
  std::set<std::string> pinned;
  // Counts the drains of the actions file. The file carries the count of the drain that last
  // cleared it, which tells a list already applied (by a drain that stopped before clearing it)
  // from new presses.
  std::int64_t drainGeneration = 0;
  std::vector<std::string> lastDrained;  // the whole list the last drain read, every press of it applied

  friend bool operator==(const PinState&, const PinState&) = default;
};

// The file's default place; absent when neither an absolute XDG_STATE_HOME nor a home folder is known.
std::optional<std::filesystem::path> defaultPinStateFile();

// A missing or undecodable file is the empty state.
PinState loadPinState(const std::filesystem::path& file);

// Replaces the file atomically (mode 0600), creating its folder (0700) when missing.
bool savePinState(const std::filesystem::path& file, const PinState& state);

}  // namespace brellan::companion
