/*
 * Tests how a second run of the widget is matched to a running one and what it may change there.
 * The id is built from the widget families and a folder path, so it must be the same for the same
 * input and acceptable to GLib. Options travel as a variant dictionary: handedOptions packs them
 * and adoptHandedOptions lays them over the running ones. Families, preview and dump path stay,
 * while the other options tested are replaced or cleared.
 */
#include "host/logic/application_id.h"
#include "host/logic/handed_options.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace brellan::host {
namespace {

using ui::WidgetFamily;

TEST(ApplicationId, IsValidAndDiffersExactlyWhenTheWidgetsDiffer) {
  const std::string medium = applicationId({WidgetFamily::systemMedium}, "/home/a/.local/share/brellan");
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves open what follows the "f".
  EXPECT_EQ(medium.rfind("org.brellan.Widget.systemMedium.f", 0), 0u) << medium;
  for (const std::string& id :
       {medium, applicationId({}, ""), applicationId({WidgetFamily::systemSmall, WidgetFamily::systemExtraLarge}, "/x")}) {
    EXPECT_TRUE(g_application_id_is_valid(id.c_str())) << id;
  }
  EXPECT_EQ(applicationId({WidgetFamily::systemMedium}, "/home/a/.local/share/brellan"), medium);
  EXPECT_NE(applicationId({WidgetFamily::systemLarge}, "/home/a/.local/share/brellan"), medium);
  EXPECT_NE(applicationId({WidgetFamily::systemMedium}, "/home/b/.local/share/brellan"), medium);
  // The order of the families counts: the same two the other way round are another widget.
  EXPECT_NE(applicationId({WidgetFamily::systemMedium, WidgetFamily::systemLarge}, "/c"),
            applicationId({WidgetFamily::systemLarge, WidgetFamily::systemMedium}, "/c"));
  // Nineteen families once crashed GLib on an id past 255 characters: a family named again folds in.
  std::vector<WidgetFamily> nineteen(19, WidgetFamily::systemExtraLarge);
  // Nineteen times the 16 letters of systemExtraLarge would be 304 characters. With repeats folded
  // in, the twenty entries give the same id as the two distinct families.
  nineteen.push_back(WidgetFamily::systemSmall);
  const std::string folded = applicationId(nineteen, "/c");
  EXPECT_TRUE(g_application_id_is_valid(folded.c_str())) << folded;
  EXPECT_EQ(folded, applicationId({WidgetFamily::systemExtraLarge, WidgetFamily::systemSmall}, "/c"));
}

// The second run's options replace the first's, across a real D-Bus serialisation.
TEST(HandedOptions, ReplaceTheRunningOnesAndKeepWhatPicksTheInstance) {
  RunOptions first;
  first.families = {WidgetFamily::systemLarge};
  first.corner = Corner::bottomLeft;
  first.scheme = ui::ColorScheme::dark;
  first.preview = true;
  first.debugDump = "/tmp/dump.json";

  RunOptions second;
  second.margin = 40;
  second.settingsFile = "relative/settings.ini";
  second.mode = ui::WidgetRenderingMode::vibrant;
  GVariant* handed = g_variant_ref_sink(handedOptions(second));
  // The new variant may go on using the bytes of `handed` without copying them, so `handed` is
  // released last.
  GVariant* sent = g_variant_new_from_data(G_VARIANT_TYPE_VARDICT, g_variant_get_data(handed), g_variant_get_size(handed),
                                           TRUE, nullptr, nullptr);
  const RunOptions adopted = adoptHandedOptions(first, sent);
  g_variant_unref(g_variant_ref_sink(sent));
  g_variant_unref(handed);

  EXPECT_EQ(adopted.families, first.families);
  EXPECT_TRUE(adopted.preview);
  EXPECT_EQ(adopted.debugDump, first.debugDump);
  EXPECT_EQ(adopted.corner, std::nullopt) << "not given by the second run: back to the file or the default";
  EXPECT_EQ(adopted.scheme, std::nullopt);
  EXPECT_EQ(adopted.margin, 40);
  EXPECT_EQ(adopted.mode, ui::WidgetRenderingMode::vibrant);
  ASSERT_TRUE(adopted.settingsFile.has_value());
  // A relative path would name another file in a process with a different working directory, so it
  // has to be absolute once adopted.
  EXPECT_TRUE(std::filesystem::path(*adopted.settingsFile).is_absolute()) << *adopted.settingsFile;
  EXPECT_EQ(std::filesystem::path(*adopted.settingsFile).filename(), "settings.ini");
}

// One bad entry must not spoil the rest: an unknown word, a negative margin and an integer scheme
// are each dropped, while the valid mode beside them is adopted. A null dictionary sets nothing.
TEST(HandedOptions, DropValuesThatDoNotParse) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "corner", g_variant_new_string("middle"));
  g_variant_builder_add(&builder, "{sv}", "margin", g_variant_new_int32(-5));
  g_variant_builder_add(&builder, "{sv}", "scheme", g_variant_new_int32(1));
  g_variant_builder_add(&builder, "{sv}", "mode", g_variant_new_string("accented"));
  GVariant* handed = g_variant_ref_sink(g_variant_builder_end(&builder));
  const RunOptions adopted = adoptHandedOptions(RunOptions{}, handed);
  g_variant_unref(handed);
  EXPECT_EQ(adopted.corner, std::nullopt);
  EXPECT_EQ(adopted.margin, std::nullopt);
  EXPECT_EQ(adopted.scheme, std::nullopt);
  EXPECT_EQ(adopted.mode, ui::WidgetRenderingMode::accented);
  EXPECT_EQ(adoptHandedOptions(RunOptions{}, nullptr).mode, std::nullopt);
}

}  // namespace
}  // namespace brellan::host
