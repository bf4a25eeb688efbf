// libFuzzer target: arbitrary bytes through the snapshot file's decoder, then the round trip.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/round_trip_property.h"
#include "model/snapshot_json.h"

namespace {

// Record equality leaves unknown keys out, so they are compared here, for the snapshot and for
// each session by position. The size test comes first because the loop indexes both lists with one
// counter.
bool sameExtras(const brellan::WidgetSnapshot& a, const brellan::WidgetSnapshot& b) {
  if (a.extra != b.extra || a.sessions.size() != b.sessions.size()) return false;
  for (std::size_t i = 0; i < a.sessions.size(); ++i) {
    if (a.sessions[i].extra != b.sessions[i].extra) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input is not null-terminated and may hold zero bytes, so its length travels with it.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  brellan::fuzz::checkRoundTrip<brellan::WidgetSnapshot>(
      text, [](std::string_view t) { return brellan::decodeSnapshot(t); },
      [](const brellan::WidgetSnapshot& s) { return brellan::encodeSnapshot(s); }, sameExtras);
  return 0;
}
