/*
 * Registers the container and clock options on a subcommand and later turns what was given into
 * the objects the subcommand works with. While CLI11 parses, the validators refuse bad text or
 * rewrite it. Afterwards makeContainer and makeClock ask the stored option pointers whether an
 * option was given, so they must run once parsing is done.
 */
#include "host/cli/common_options.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

namespace brellan::host {
namespace {

std::optional<double> parseSeconds(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text has to be one finite number: "12s" stops early, "inf" parses but is not finite,
  // and empty text is an error.
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Rewrites a date argument into seconds since the reference date, the form the option holds:
// "SECONDS" stays, "@UNIX_SECONDS" is moved to the reference date.
std::string normaliseDate(std::string& text) {
  const bool unix = !text.empty() && text.front() == '@';
  auto seconds = parseSeconds(unix ? std::string_view(text).substr(1) : std::string_view(text));
  if (!seconds) return "expects seconds since 2001-01-01 UTC or @UNIX_SECONDS, got '" + text + "'";
  // @978307260 becomes 60. The range check comes after this, so it limits the date that is stored.
  if (unix) *seconds -= foundation::unixEpochToReferenceDate;
  if (std::fabs(*seconds) > foundation::largestExactDateSeconds) {
    return "expects a date within 1e15 seconds of 2001-01-01 UTC, got '" + text + "'";
  }
  char buffer[64];
  // The shortest form reads back as the same double and fits well within 64 characters.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, *seconds);
  text.assign(buffer, written.ptr);
  return {};
}

std::string checkNotEmpty(const std::string& text) { return text.empty() ? "expects a folder, got ''" : ""; }

}  // namespace

void addCommonOptions(CLI::App& command, CommonOptions& options) {
  // The validators have no names of their own: the type name already says what the value is.
  options.containerOption = command.add_option("--container", options.containerFolder,
                                               "Use DIR as the shared container (nothing is resolved)")
                                ->type_name("DIR")
                                ->check(CLI::Validator(checkNotEmpty, ""));
  command.add_flag("--no-container", options.noContainer,
                   "Behave as if the shared container cannot be resolved (not with --container)")
      ->excludes(options.containerOption);
  // A transform, not a check: CLI11 converts the rewritten text to the double, so the @ form never
  // reaches that conversion.
  options.nowOption = command.add_option("--now", options.now,
                                         "Fix the clock: seconds since 2001-01-01 UTC, or @UNIX_SECONDS")
                          ->type_name("SECONDS")
                          ->transform(CLI::Validator(normaliseDate, ""));
}

std::shared_ptr<const foundation::SharedContainer> makeContainer(const CommonOptions& options) {
  if (options.noContainer) return std::make_shared<foundation::UnavailableContainer>();
  if (options.containerOption != nullptr && options.containerOption->count() > 0) {
    return std::make_shared<foundation::FixedContainer>(options.containerFolder);
  }
  return std::make_shared<foundation::AppGroupContainer>();
}

std::shared_ptr<const foundation::Clock> makeClock(const CommonOptions& options) {
  // The count decides, not the value, since --now 0 is a valid date equal to the default.
  if (options.nowOption != nullptr && options.nowOption->count() > 0) {
    return std::make_shared<foundation::FixedClock>(foundation::Date{options.now});
  }
  return std::make_shared<foundation::SystemClock>();
}

}  // namespace brellan::host
