// libFuzzer target: arbitrary bytes as a piece of a session's event log, each line through the
// companion's decoder (see event_decoder_property.h).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/event_decoder_property.h"
#include "fuzz/fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  brellan::fuzz::abortOnViolation(brellan::fuzz::eventDecoderViolation(text), text);
  return 0;
}
