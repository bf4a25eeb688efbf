// libFuzzer target: arbitrary bytes through both actions readers, which must agree, then the round trip.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/decoder_properties.h"
#include "fuzz/fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  brellan::fuzz::abortOnViolation(brellan::fuzz::actionsViolation(text), text);
  return 0;
}
