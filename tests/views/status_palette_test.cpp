/*
 * Checks the colour and the label shown for a session's status against tables of literal values.
 * Each case starts from a keyword, turns it into a status with SessionStatus::fromKeyword, and
 * compares what statusColor or statusLabel returns exactly. Keywords match by exact spelling, and
 * one outside needsInput, working and idle gets the secondary colour and the label Closed.
 */
#include "views/status_palette.h"

#include <gtest/gtest.h>

namespace brellan {
namespace {

using ui::ColorScheme;

TEST(StatusColor, FollowsThePaletteTableExactly) {
  struct Case {
    const char* status;
    ColorScheme scheme;
    ui::Rgba expected;
  };
  // The 255ths as the exact quotients' shortest decimal forms, so a rounded constant fails.
  const Case cases[] = {
      {"needsInput", ColorScheme::dark, {1.0, 0.62, 0.4, 1.0}},
      {"needsInput", ColorScheme::light, {0.89, 0.43, 0.2, 1.0}},
      {"working", ColorScheme::dark, {0.4392156862745098, 0.6352941176470588, 1.0, 1.0}},
      {"working", ColorScheme::light, {0.24313725490196078, 0.45098039215686275, 0.8784313725490196, 1.0}},
      {"idle", ColorScheme::dark, {0.34509803921568627, 0.8, 0.6666666666666666, 1.0}},
      {"idle", ColorScheme::light, {0.17254901960784313, 0.5882352941176471, 0.48627450980392156, 1.0}},
  };
  for (const auto& c : cases) {
    // The scheme goes in twice: once to pick the colour, once to resolve it to the numbers
    // compared.
    const ui::Rgba got = statusColor(SessionStatus::fromKeyword(c.status).kind(), c.scheme).resolve(c.scheme);
    EXPECT_EQ(got, c.expected) << c.status << " " << ui::name(c.scheme) << ": " << got.r << ", " << got.g << ", "
                               << got.b << ", " << got.a;
  }
  // Ties the table's decimals to their 255ths: 204/255 is the 0.8 and 170/255 the
  // 0.6666666666666666 of the dark idle row.
  EXPECT_EQ(statusColor(SessionStatus::idle, ColorScheme::dark).resolve(ColorScheme::dark).g, 204.0 / 255.0);
  EXPECT_EQ(statusColor(SessionStatus::idle, ColorScheme::dark).resolve(ColorScheme::dark).b, 170.0 / 255.0);
}

TEST(StatusColor, AnyOtherStatusIsTheAdaptiveSecondaryInEveryScheme) {
  for (const char* status : {"", "Working", "IDLE", "needsinput", "closed", "working ", "done"}) {
    // Compared unresolved, unlike the table above: the result must equal the secondary colour
    // itself, not just its numbers in one scheme.
    EXPECT_EQ(statusColor(SessionStatus::fromKeyword(status).kind(), ColorScheme::light), ui::Color::secondary()) << '"' << status << '"';
    EXPECT_EQ(statusColor(SessionStatus::fromKeyword(status).kind(), ColorScheme::dark), ui::Color::secondary()) << '"' << status << '"';
  }
}

TEST(StatusLabel, FollowsTheLabelTable) {
  struct Case {
    const char* status;
    const char* activity;
    const char* label;
  };
  // Only working shows the activity, passed on untouched: empty stays empty and outer spaces stay.
  // The other statuses ignore it.
  const Case cases[] = {
      {"working", "Running tests", "Running tests"},
      {"working", "", ""},
      {"working", "  Compiling · step 2/3  ", "  Compiling · step 2/3  "},
      {"needsInput", "Running tests", "Needs you"},
      {"idle", "Running tests", "Done"},
      {"Working", "Running tests", "Closed"},
      {"IDLE", "", "Closed"},
      {"", "Running tests", "Closed"},
      {"archived", "", "Closed"},
  };
  for (const auto& c : cases) {
    WidgetSnapshot::Session session;
    session.status = SessionStatus::fromKeyword(c.status);
    session.activity = c.activity;
    EXPECT_EQ(statusLabel(session), c.label) << '"' << c.status << '"';
  }
}

}  // namespace
}  // namespace brellan
