/*
 * Keeps the set of pinned sessions in a JSON file and trims it of sessions long gone. Reading
 * decodes the file into a PinState and reports how that went, so that a caller can tell an absent
 * file from one to move aside. forgetLongGonePins() then updates the last-seen times and drops old
 * pins, and savePinState() writes the result. The writer and the decoder depend on each other's
 * order: ids come before times, and the most recently seen ids come first.
 */
#include "companion/core/pin_state.h"

#include <sys/stat.h>

#include <simdjson.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/foundation/atomic_file.h"
#include "platform/foundation/home_folder.h"
#include "platform/foundation/private_folder.h"
#include "platform/foundation/unreadable_file.h"
#include "platform/foundation/whole_file.h"

namespace brellan::companion {
namespace {

namespace od = simdjson::ondemand;

constexpr std::size_t maxPinStateBytes = 16u << 20;
constexpr double dayInSeconds = 24 * 3600.0;

// Takes the hash so far and returns the next one, so that several pieces hashed in turn form a
// single digest.
std::uint64_t fnv1a(std::uint64_t hash, const void* bytes, std::size_t size) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ at[i]) * 0x100000001b3ull;
  return hash;
}

// Pads with zeros to sixteen digits, the length fromHex64() insists on: 10 becomes
// "000000000000000a". The buffer's 17th byte is for the closing NUL.
std::string hex64(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

// Accepts what hex64() writes and nothing looser: sixteen digits, lowercase. Each digit shifts the
// value by four bits, so a text ending in "1f" after zeros gives 1, then 1 * 16 + 15 = 31.
std::optional<std::uint64_t> fromHex64(std::string_view text) {
  if (text.size() != 16) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

// Decodes the file's text; false when it is not the state's JSON. Unknown keys are skipped.
bool decode(std::string& bytes, const PinRetention& retention, PinState& state) {
  od::parser parser;
  const simdjson::padded_string_view view(bytes.data(), bytes.size(), bytes.capacity());
  od::document document;
  od::object object;
  // A simdjson error code converts to true when it is a failure, so the conditions in this
  // function read as "if this went wrong".
  if (parser.iterate(view).get(document) || document.get_object().get(object)) return false;
  // Counts the ids that isSession() turns down. With a cap of 1000 the 1000th is still kept and
  // the 1001st is skipped; ids of existing sessions are kept wherever they stand in the list.
  std::size_t absent = 0;
  for (auto field : object) {
    std::string_view key;
    if (field.unescaped_key().get(key)) return false;
    od::value value;
    if (field.value().get(value)) return false;
    if (key == "pinned") {
      od::array ids;
      if (value.get_array().get(ids)) return false;
      for (auto item : ids) {
        std::string_view id;
        if (item.get_string().get(id)) return false;
        // Written most recently seen first: the pins of sessions gone past the cap are the last.
        if (retention.isSession && !retention.isSession(std::string(id)) && ++absent > maxAbsentPins) continue;
        state.pinned.emplace(id);
      }
    } else if (key == "seenAt") {
      od::object times;
      if (value.get_object().get(times)) return false;
      for (auto time : times) {
        std::string_view id;
        double seconds = 0;
        if (time.unescaped_key().get(id) || time.value().get_double().get(seconds)) return false;
        // A time is kept only for an id already in `pinned`, so "pinned" must come before "seenAt"
        // in the file, as savePinState() writes it. This also leaves out the times of ids skipped
        // by the cap.
        if (const std::string name(id); state.pinned.count(name)) state.seenAt[name] = seconds;
      }
    } else if (key == "drainGeneration") {
      std::int64_t generation = 0;
      if (value.get_int64().get(generation)) return false;
      state.drainGeneration = generation;
    } else if (key == "lastDrained") {
      od::json_type type;
      if (value.type().get(type)) return false;
      if (type == od::json_type::array) {
        // The form of older versions: the whole list.
        std::vector<std::string> list;
        for (auto item : value.get_array()) {
          std::string_view id;
          if (item.get_string().get(id)) return false;
          list.emplace_back(id);
        }
        // Reduced to the same count and digest that a drain saves now, so both forms compare alike
        // with the actions file.
        state.lastDrained = DrainedList{list.size(), digestOfList(list, list.size())};
      } else {
        od::object drained;
        if (value.get_object().get(drained)) return false;
        std::uint64_t count = 0;
        std::string_view digest;
        if (drained["count"].get_uint64().get(count) || drained["digest"].get_string().get(digest)) return false;
        // A malformed digest refuses the whole file, not just the drain record.
        const auto parsed = fromHex64(digest);
        if (!parsed) return false;
        state.lastDrained = DrainedList{static_cast<std::size_t>(count), *parsed};
      }
    }
  }
  // Read to its end, nothing may follow the object.
  const char* rest = nullptr;
  // simdjson reports OUT_OF_BOUNDS here once no token is left, so text such as "{} x" is refused.
  return document.current_location().get(rest) == simdjson::OUT_OF_BOUNDS;
}

}  // namespace

// Hashing each length before its bytes keeps the borders between ids: without it ["ab","c"] and
// ["a","bc"] would have the same digest. The digest is saved to disk, so a change to the constants
// or the order would make saved drain records stop matching. A `count` past the end covers the
// whole list.
std::uint64_t digestOfList(const std::vector<std::string>& ids, std::size_t count) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < count && i < ids.size(); ++i) {
    const std::uint64_t length = ids[i].size();
    hash = fnv1a(hash, &length, sizeof length);
    hash = fnv1a(hash, ids[i].data(), ids[i].size());
  }
  return hash;
}

// One pass sorts the pins into three cases: the session is there, it is gone for too long, or it
// is gone but still within its time. The last are collected in `absent`, and the cap is applied to
// them afterwards.
bool forgetLongGonePins(PinState& state, const PinRetention& retention) {
  bool changed = false;
  std::vector<std::pair<double, std::string>> absent;
  for (auto item = state.pinned.begin(); item != state.pinned.end();) {
    const auto seen = state.seenAt.find(*item);
    const bool judged = seen != state.seenAt.end();
    if (!retention.isSession || retention.isSession(*item)) {
      // The time in memory moves on at every call, but it is reported as a change only after more
      // than a day, so that frequent calls do not each ask for a save. The absolute difference
      // also covers a clock that was set back.
      if (!judged || std::abs(retention.now - seen->second) > dayInSeconds) changed = true;
      state.seenAt[*item] = retention.now;
      ++item;
    } else if (judged && retention.now - seen->second > pinForgetSeconds) {
      state.seenAt.erase(seen);
      // erase() returns the next pin, so this branch must not advance `item` itself.
      item = state.pinned.erase(item);
      changed = true;
    } else {
      // A pin not judged before (a new press) counts from now.
      if (!judged) {
        state.seenAt[*item] = retention.now;
        changed = true;
      }
      // Comes after the time is filled in, so a new press sorts as just seen.
      absent.emplace_back(state.seenAt[*item], *item);
      ++item;
    }
  }
  if (absent.size() > maxAbsentPins) {
    // Latest first: of 1003 absent pins, the 1000 seen last stay and the other three go.
    std::sort(absent.begin(), absent.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = maxAbsentPins; i < absent.size(); ++i) {
      state.pinned.erase(absent[i].second);
      state.seenAt.erase(absent[i].second);
    }
    changed = true;
  }
  // Drops times whose pin is no longer in the set, keeping `seenAt` a subset of `pinned`.
  std::erase_if(state.seenAt, [&](const auto& entry) { return !state.pinned.count(entry.first); });
  return changed;
}

std::optional<std::filesystem::path> defaultPinStateFile() {
  const auto stateHome = foundation::xdgBaseFolder("XDG_STATE_HOME", ".local/state");
  if (!stateHome) return std::nullopt;
  return *stateHome / "brellan-companion" / "pins.json";
}

LoadedPinState readPinState(const std::filesystem::path& file, const PinRetention& retention) {
  LoadedPinState loaded;
  auto read = foundation::readWholeFileTellingMissing(file, maxPinStateBytes);
  if (!read.bytes) {
    // stat() tells apart the reasons for getting no bytes. `info` starts zeroed, so when stat()
    // fails for a reason other than a missing path, S_ISREG is false and the outcome is
    // "unreadable".
    struct stat info {};
    if (read.missing || (::stat(file.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR))) {
      loaded.outcome = PinFileRead::missing;
    } else if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > maxPinStateBytes) {
      loaded.outcome = PinFileRead::refused;
    } else {
      loaded.outcome = PinFileRead::unreadable;
    }
    return loaded;
  }
  if (!decode(*read.bytes, retention, loaded.state)) {
    // decode() fills the state as it goes, so a failure midway leaves part of a file in it.
    loaded.state = PinState{};
    loaded.outcome = PinFileRead::refused;
    return loaded;
  }
  loaded.outcome = PinFileRead::read;
  return loaded;
}

// Drops the outcome: an unreadable file looks the same as one with no pins. A caller that must not
// overwrite such a file needs readPinState().
PinState loadPinState(const std::filesystem::path& file) { return readPinState(file).state; }

std::optional<std::filesystem::path> movePinStateAside(const std::filesystem::path& file) {
  return foundation::moveAsideAsUnreadable(file);
}

FileChange savePinState(const std::filesystem::path& file, const PinState& state) {
  // Most recently seen first, so that a reader that keeps only so many keeps those.
  std::vector<std::pair<double, const std::string*>> order;
  order.reserve(state.pinned.size());
  for (const std::string& id : state.pinned) {
    const auto seen = state.seenAt.find(id);
    // A pin not judged yet counts as 0 here, which places it after pins with a later time.
    order.emplace_back(seen == state.seenAt.end() ? 0 : seen->second, &id);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::string pinned, seenAt;
  for (const auto& [seen, id] : order) {
    std::string quoted;
    try {
      // dump() throws on invalid UTF-8; only that id is left out, and the rest are still saved.
      quoted = nlohmann::json(*id).dump();
    } catch (const nlohmann::json::exception&) {
      continue;  // an id that is not UTF-8 cannot be written
    }
    if (!pinned.empty()) pinned += ',';
    pinned += quoted;
    // A pin without a time is written without one, so it is still unjudged when read back.
    if (state.seenAt.count(*id)) {
      if (!seenAt.empty()) seenAt += ',';
      seenAt += quoted + ':' + nlohmann::json(seen).dump();
    }
  }
  const std::string bytes = "{\"pinned\":[" + pinned + "],\"seenAt\":{" + seenAt +
                            "},\"drainGeneration\":" + std::to_string(state.drainGeneration) +
                            ",\"lastDrained\":{\"count\":" + std::to_string(state.lastDrained.count) +
                            ",\"digest\":\"" + hex64(state.lastDrained.digest) + "\"}}";
  foundation::createPrivateFolders(file.parent_path());
  // Cleared first, so that the errno reported below is not one left over from an earlier call.
  errno = 0;
  if (foundation::replaceFileAtomically(file, bytes)) return changed();
  return notChanged(FileChangeReason::writeFailed, file, errno);
}

}  // namespace brellan::companion
