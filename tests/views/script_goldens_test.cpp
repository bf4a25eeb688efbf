// Rows whose session data is in other scripts, drawn as in the large family and compared with tests/goldens.
// Regenerate with BRELLAN_UPDATE_GOLDENS=1 after a deliberate change, and look at every image.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/output/render_view.h"
#include "platform/ui/ui.h"
#include "tests/support/bundled_faces.h"
#include "tests/support/golden_image.h"
#include "views/row.h"

namespace brellan {
namespace {

// 2026-01-01 12:00:00 UTC.
constexpr foundation::Date fixedNow{788961600};

struct ScriptCase {
  const char* name;
  WidgetSnapshot::Session session;
  const char* golden;
};

void PrintTo(const ScriptCase& c, std::ostream* out) { *out << c.name; }

WidgetSnapshot::Session sessionOf(std::string title, std::string status, std::string activity, std::string repo,
                                  std::optional<std::string> question) {
  WidgetSnapshot::Session s;
  s.id = "1";
  s.title = std::move(title);
  s.status = SessionStatus::fromKeyword(std::move(status));
  s.activity = std::move(activity);
  s.repo = std::move(repo);
  s.question = std::move(question);
  s.done = 2;
  s.total = 5;
  s.updatedAt = foundation::Date{fixedNow.secondsSinceReferenceDate - 300};
  return s;
}

class ScriptGoldens : public testing::TestWithParam<ScriptCase> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testsupport::interFacesBundled()); }
};

TEST_P(ScriptGoldens, RowMatchesItsGolden) {
  const ScriptCase& c = GetParam();
  ui::Environment environment;
  environment.widgetFamily = ui::WidgetFamily::systemLarge;
  // The width of a large widget's content area; the card takes its ideal height at the top.
  const ui::View row = ui::View(Row(c.session, /*showQuestion=*/true, fixedNow))
                           .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity,
                                   .alignment = ui::Alignment::top()})
                           .padding(8)
                           .background(ui::Rectangle().fill(ui::Color::sRGB(0.975, 0.975, 0.98)));
  const ui::SurfacePtr surface = ui::renderViewToImage(row, environment, {348, 96}, 2);
  const auto image = testsupport::imageFromSurface(surface.get());
  ASSERT_TRUE(image.has_value());
  EXPECT_TRUE(testsupport::matchesGolden(*image, c.golden));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptGoldens,
    testing::Values(
        // Hebrew title, activity and repository, an Arabic question: each keeps its own direction inside
        // its isolate, and the line keeps the widget's order ("Needs you", then "· " and the repository).
        ScriptCase{"RightToLeft",
                   sessionOf("\xD7\xAA\xD7\x99\xD7\xA7\xD7\x95\xD7\x9F \xD7\x91\xD7\x90\xD7\x92 42!", "needsInput",
                             "", "\xD7\x90\xD7\xA4\xD7\x9C\xD7\x99\xD7\xA7\xD7\xA6\xD7\x99\xD7\x94",
                             "\xD9\x87\xD9\x84 \xD9\x86\xD8\xA8\xD9\x82\xD9\x8A \xD8\xA7\xD9\x84\xD8\xB2\xD8\xB1\xD8\x9F"),
                   "row-right-to-left@2x"},
        // Colour emoji from Noto Color Emoji among the Inter letters.
        ScriptCase{"Emoji",
                   sessionOf("\xF0\x9F\x9A\x80 Ship the release \xF0\x9F\x8E\x89", "working",
                             "Building \xF0\x9F\x93\xA6", "web-app", std::nullopt),
                   "row-emoji@2x"},
        // Japanese from Noto Sans CJK, in every text the row shows of the session.
        ScriptCase{"Japanese",
                   sessionOf("\xE3\x83\xAD\xE3\x82\xB0\xE3\x82\xA4\xE3\x83\xB3\xE7\x94\xBB\xE9\x9D\xA2"
                             "\xE3\x82\x92\xE4\xBF\xAE\xE6\xAD\xA3\xE3\x81\x99\xE3\x82\x8B",
                             "needsInput", "",
                             "\xE3\x82\xA6\xE3\x82\xA7\xE3\x83\x96\xE3\x82\xA2\xE3\x83\x97\xE3\x83\xAA",
                             "\xE3\x81\xA9\xE3\x81\xA1\xE3\x82\x89\xE3\x81\xAE\xE3\x83\xAC\xE3\x82\xA4"
                             "\xE3\x82\xA2\xE3\x82\xA6\xE3\x83\x88\xE3\x82\x92\xE6\xAE\x8B\xE3\x81\x97"
                             "\xE3\x81\xBE\xE3\x81\x99\xE3\x81\x8B\xEF\xBC\x9F"),
                   "row-japanese@2x"}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace brellan
