#include "host/cli/common_options.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace brellan::host {
namespace {

std::string checkFiniteSeconds(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || !std::isfinite(value)) {
    return "expects a finite number of seconds, got '" + text + "'";
  }
  return {};
}

std::string checkNotEmpty(const std::string& text) { return text.empty() ? "expects a folder, got ''" : ""; }

}  // namespace

void addCommonOptions(CLI::App& command, CommonOptions& options) {
  options.containerOption = command.add_option("--container", options.containerFolder,
                                               "Use DIR as the shared container (nothing is resolved)")
                                ->type_name("DIR")
                                ->check(CLI::Validator(checkNotEmpty, "DIR"));
  command.add_flag("--no-container", options.noContainer, "Behave as if the shared container cannot be resolved")
      ->excludes(options.containerOption);
  options.nowOption = command.add_option("--now", options.now, "Fix the clock, in seconds since 2001-01-01 UTC")
                          ->type_name("SECONDS")
                          ->check(CLI::Validator(checkFiniteSeconds, "SECONDS"));
}

std::shared_ptr<const foundation::SharedContainer> makeContainer(const CommonOptions& options) {
  if (options.noContainer) return std::make_shared<foundation::UnavailableContainer>();
  if (options.containerOption != nullptr && options.containerOption->count() > 0) {
    return std::make_shared<foundation::FixedContainer>(options.containerFolder);
  }
  return std::make_shared<foundation::AppGroupContainer>();
}

std::shared_ptr<const foundation::Clock> makeClock(const CommonOptions& options) {
  if (options.nowOption != nullptr && options.nowOption->count() > 0) {
    return std::make_shared<foundation::FixedClock>(foundation::Date{options.now});
  }
  return std::make_shared<foundation::SystemClock>();
}

}  // namespace brellan::host
