// Its own executable: the registration is once per process, so this process must start without it.
// Text is not measured here, so the ThreadSanitizer run sees only the registration.
#include "tests/views/font_set_probe.h"
#include "views/typography.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace brellan {
namespace {

using Weight = ui::Font::Weight;
using testing::applicationFaceNames;

const std::vector<std::string> allFaces{"Inter-Bold", "Inter-Medium", "Inter-Regular", "Inter-SemiBold"};

TEST(RegisterFonts, RunsOnceOnTheFirstFontRequestEvenWhenRequestsRace) {
  EXPECT_TRUE(applicationFaceNames().empty()) << "registered before any font was asked for";

  std::vector<std::thread> callers;
  for (int t = 0; t < 8; ++t) {
    callers.emplace_back([] {
      for (int i = 0; i < 20; ++i) (void)appFont(12, Weight::semibold);
    });
  }
  for (auto& caller : callers) caller.join();
  // fontconfig adds a file again each time it is given, so a second registration would show twice.
  EXPECT_EQ(applicationFaceNames(), allFaces);

  (void)appFont(22, Weight::regular);
  registerFonts();
  EXPECT_EQ(applicationFaceNames(), allFaces);
}

}  // namespace
}  // namespace brellan
