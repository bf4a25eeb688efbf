// libFuzzer target: arbitrary bytes through the actions file's decoder, then the round trip.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/round_trip_property.h"
#include "model/actions_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  brellan::fuzz::checkRoundTrip<brellan::WidgetActions>(
      text, [](std::string_view t) { return brellan::decodeActions(t); },
      [](const brellan::WidgetActions& a) { return brellan::encodeActions(a); },
      [](const brellan::WidgetActions& a, const brellan::WidgetActions& b) { return a.extra == b.extra; });
  return 0;
}
