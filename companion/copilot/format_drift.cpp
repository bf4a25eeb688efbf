/*
 * Compares the version that wrote a session with the newest tested one, which the build supplies
 * as a macro, and words a warning when the session's is newer. Versions become lists of numbers
 * first; text that does not parse yields no warning.
 */
#include "companion/copilot/format_drift.h"

#include <charconv>
#include <vector>

#ifndef BRELLAN_NEWEST_TESTED_COPILOT
#error "BRELLAN_NEWEST_TESTED_COPILOT must be defined by the build"
#endif

namespace brellan::companion {
namespace {

std::optional<std::vector<long>> numbersOf(std::string_view version) {
  // Cuts any suffix first, so "1.0.5-2" compares equal to "1.0.5".
  version = version.substr(0, version.find_first_of("-+"));
  std::vector<long> numbers;
  while (!version.empty()) {
    const auto dot = version.find('.');
    const std::string_view part = version.substr(0, dot);
    long value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size() || value < 0) return std::nullopt;
    numbers.push_back(value);
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
    // Without this check a trailing dot, as in "1.0.", would end the loop and pass as "1.0".
    if (version.empty()) return std::nullopt;
  }
  if (numbers.empty() || numbers.size() > 4) return std::nullopt;
  return numbers;
}

}  // namespace

std::string_view newestTestedCopilotVersion() { return BRELLAN_NEWEST_TESTED_COPILOT; }

bool isNewerVersion(std::string_view version, std::string_view than) {
  const auto a = numbersOf(version), b = numbersOf(than);
  // Vectors compare number by number, so 1.0.102 is above 1.0.99, which a text comparison would
  // reverse.
  return a && b && *a > *b;
}

std::optional<std::string> formatDriftWarning(std::string_view newestSeen) {
  if (!isNewerVersion(newestSeen, newestTestedCopilotVersion())) return std::nullopt;
  return "brellan-companion: sessions written by Copilot CLI " + std::string(newestSeen) + ", newer than " +
         std::string(newestTestedCopilotVersion()) +
         ", the newest its rules were checked against; rows may be incomplete";
}

}  // namespace brellan::companion
