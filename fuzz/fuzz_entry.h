#pragma once
// The body of a libFuzzer entry point: a violated property aborts, which libFuzzer reports as a
// crash and saves as a crasher file.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace brellan::fuzz {

inline void abortOnViolation(const std::optional<std::string>& violation, std::string_view text) {
  if (!violation) return;
  std::fprintf(stderr, "property violated: %s\ninput (%zu bytes): %.*s\n", violation->c_str(),
               text.size(), static_cast<int>(text.size() < 2000 ? text.size() : 2000), text.data());
  std::abort();
}

}  // namespace brellan::fuzz
