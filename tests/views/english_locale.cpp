// Every test of this executable reads relative times in US English, with calendar days in UTC.
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace {

class EnglishInUTC : public testing::Environment {
 public:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
  }
};

[[maybe_unused]] testing::Environment* const englishInUTC = testing::AddGlobalTestEnvironment(new EnglishInUTC);

}  // namespace
