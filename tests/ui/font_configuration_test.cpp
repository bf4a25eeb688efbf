// The built-in fontconfig set-up against the system's full configuration: no rule file is read, the
// generic families and the letters the app's faces lack get the same faces, prepared the same way, and a
// text in every script the widget may be given is drawn with no unknown glyph (a hex box).
#include "platform/ui/pango/font_configuration.h"
#include "platform/ui/pango/font_resolver.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <string>

namespace brellan::ui {
namespace {

std::string interFile(const char* face) { return std::string(BRELLAN_SOURCE_DIR) + "/resources/" + face + ".ttf"; }

void addInter(FcConfig* config) {
  for (const char* face : {"Inter-Regular", "Inter-SemiBold", "Inter-Bold"}) {
    ASSERT_TRUE(FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(interFile(face).c_str()))) << face;
  }
}

struct ConfigDeleter {
  void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
using ConfigPtr = std::unique_ptr<FcConfig, ConfigDeleter>;

// What a text engine ends up drawing a character with for a pattern: the first face of fontconfig's sorted
// fallback list that has the character, with what fontconfig prepares for drawing it (the scaling of
// bitmap faces, synthetic emboldening). Hinting and antialiasing are left out: the text engine sets its own.
std::string drawnWith(FcConfig* config, const char* patternName, FcChar32 character) {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(patternName));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  std::string description = "nothing";
  for (int i = 0; sorted != nullptr && i < sorted->nfont; ++i) {
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
        !FcCharSetHasChar(charset, character)) {
      continue;
    }
    FcPattern* prepared = FcFontRenderPrepare(config, pattern, sorted->fonts[i]);
    FcChar8* shown = FcPatternFormat(prepared, reinterpret_cast<const FcChar8*>(
                                                   "%{file}#%{index} embolden=%{embolden} matrix=%{matrix} "
                                                   "size=%{size} pixelsize=%{pixelsize}"));
    description = reinterpret_cast<const char*>(shown);
    FcStrFree(shown);
    FcPatternDestroy(prepared);
    break;
  }
  if (sorted != nullptr) FcFontSetDestroy(sorted);
  FcPatternDestroy(pattern);
  return description;
}

// The fonts scripts/install-deps.sh brings (DejaVu, Noto Color Emoji and Noto Sans CJK) and the app's own.
bool fromTheInstallScriptsFonts(const std::string& drawn) {
  for (const char* folder : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/truetype/noto/",
                             "/usr/share/fonts/opentype/noto/", BRELLAN_SOURCE_DIR "/resources/"}) {
    if (drawn.rfind(folder, 0) == 0) return true;
  }
  return false;
}

struct FaceCase {
  const char* pattern;
  const char* character;  // one UTF-8 character
};

void PrintTo(const FaceCase& c, std::ostream* out) { *out << c.pattern << " " << c.character; }

FcChar32 codePoint(const char* utf8) {
  FcChar32 character = 0;
  EXPECT_GT(FcUtf8ToUcs4(reinterpret_cast<const FcChar8*>(utf8), &character, 4), 0);
  return character;
}

TEST(BuiltInFontConfiguration, ReadsNoRuleFileAndHasTheSystemFonts) {
  FcConfig* config = fontConfiguration();
  FcStrList* files = FcConfigGetConfigFiles(config);
  ASSERT_NE(files, nullptr);
  const FcChar8* first = FcStrListNext(files);
  EXPECT_EQ(first, nullptr) << "read " << reinterpret_cast<const char*>(first);
  FcStrListDone(files);
  FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
  ASSERT_NE(fonts, nullptr);
  EXPECT_GT(fonts->nfont, 0);
}

TEST(BuiltInFontConfiguration, DrawsEveryCaseWithTheFaceTheSystemConfigurationGives) {
  const ConfigPtr builtIn(makeBuiltInFontConfiguration());
  const ConfigPtr system(FcInitLoadConfigAndFonts());
  ASSERT_TRUE(builtIn && system);
  addInter(builtIn.get());
  addInter(system.get());
  // Pango asks for the text's font, with "emoji" first for a run of emoji; the lang is the text's.
  const FaceCase cases[] = {
      {"sans-serif:pixelsize=26", "A"},
      {"sans-serif:weight=bold:pixelsize=26", "A"},
      {"serif:pixelsize=26", "A"},
      {"monospace:pixelsize=26", "A"},
      {"Inter:weight=semibold:pixelsize=30", "A"},
      {"Inter:weight=semibold:pixelsize=30", "\xD7\x90"},                  // Hebrew alef
      {"Inter:weight=bold:pixelsize=30", "\xD9\x87"},                      // Arabic heh
      {"Inter:weight=semibold:pixelsize=30", "\xE3\x83\xAD"},              // katakana ro
      {"Inter:weight=semibold:pixelsize=30", "\xE7\x94\xBB"},              // Han
      {"Inter:weight=bold:pixelsize=30:lang=ja", "\xE7\x94\xBB"},
      {"Inter:pixelsize=30:lang=zh-cn", "\xE7\x94\xBB"},
      {"Inter:pixelsize=30:lang=ko", "\xED\x95\x9C"},                      // Hangul han
      {"emoji,Inter:weight=semibold:pixelsize=30", "\xF0\x9F\x9A\x80"},    // rocket
      {"emoji,Inter:weight=bold:pixelsize=30", "\xF0\x9F\x8E\x89"},        // party popper
      {"emoji,sans-serif:pixelsize=13:lang=und-zsye", "\xE2\x9D\xA4"},     // heart, also in DejaVu Sans
      {"sans-serif:pixelsize=13:lang=und-zsye", "\xE2\x9D\xA4"},
      {"Inter:pixelsize=30:lang=zh-tw", "\xE7\x94\xBB"},
      {"Inter:pixelsize=30:lang=zh-hk", "\xE7\x94\xBB"},
      {"sans-serif:pixelsize=30:lang=ja", "\xE7\x94\xBB"},
      {"sans-serif:pixelsize=30:lang=zh-cn", "\xE7\x94\xBB"},
      {"sans-serif:pixelsize=30:lang=ko", "\xE7\x94\xBB"},
      {"serif:pixelsize=26:lang=zh-cn", "A"},
      {"monospace:pixelsize=26:lang=zh-tw", "A"},
      {"serif:pixelsize=30:lang=ja", "\xE7\x94\xBB"},
      {"monospace:pixelsize=30:lang=ko", "\xED\x95\x9C"},
  };
  int compared = 0;
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c));
    const FcChar32 character = codePoint(c.character);
    const std::string expected = drawnWith(system.get(), c.pattern, character);
    ASSERT_NE(expected, "nothing") << "the fonts of scripts/install-deps.sh are not installed";
    // Another font package's own rule (VL Gothic's for Japanese, say) may prefer its face; the built-in
    // set-up reads no rule file by design, so only the choices among the install script's fonts are held.
    if (!fromTheInstallScriptsFonts(expected)) continue;
    ++compared;
    EXPECT_EQ(drawnWith(builtIn.get(), c.pattern, character), expected);
  }
  EXPECT_GE(compared, static_cast<int>(std::size(cases)) / 2) << "most cases are chosen among other fonts";
}

// The families of the runs Pango makes of a text in a face, and how many glyphs no face had.
struct Runs {
  std::set<std::string> families;
  int unknownGlyphs = 0;
};

Runs runsOf(const Font& font, const std::string& text) {
  const ResolvedFont resolved = resolveFont(font);
  PangoLayout* layout = pango_layout_new(textContext());
  pango_layout_set_font_description(layout, resolved.description);
  pango_font_description_free(resolved.description);
  pango_layout_set_text(layout, text.c_str(), -1);
  Runs runs;
  runs.unknownGlyphs = pango_layout_get_unknown_glyphs_count(layout);
  for (GSList* run = pango_layout_get_line_readonly(layout, 0)->runs; run != nullptr; run = run->next) {
    auto* glyphs = static_cast<PangoGlyphItem*>(run->data);
    PangoFontDescription* described = pango_font_describe(glyphs->item->analysis.font);
    runs.families.insert(pango_font_description_get_family(described));
    pango_font_description_free(described);
  }
  g_object_unref(layout);
  return runs;
}

TEST(BuiltInFontConfiguration, EveryScriptIsDrawnWithARealGlyph) {
  addInter(fontConfiguration());
  const std::string text =
      "Ship \xD7\xAA\xD7\x99\xD7\xA7\xD7\x95\xD7\x9F \xD9\x87\xD9\x84 "                  // Hebrew, Arabic
      "\xE3\x83\xAD\xE3\x82\xB0\xE3\x82\xA4\xE3\x83\xB3\xE7\x94\xBB\xE9\x9D\xA2 "        // Japanese
      "\xE4\xBF\xAE\xE5\xA4\x8D \xED\x95\x9C\xEA\xB8\x80 "                              // Chinese, Korean
      "\xF0\x9F\x9A\x80\xF0\x9F\x8E\x89\xF0\x9F\x93\xA6";                              // emoji
  for (const Font& font : {Font::custom("Inter-SemiBold", 15), Font::system(13, Font::Weight::bold)}) {
    SCOPED_TRACE(font.isCustom() ? "Inter-SemiBold" : "system bold");
    const Runs runs = runsOf(font, text);
    EXPECT_EQ(runs.unknownGlyphs, 0);
    EXPECT_TRUE(runs.families.count("DejaVu Sans")) << "Hebrew and Arabic";
    // Which of the regional faces depends on the language of the locale the test runs in.
    EXPECT_TRUE(std::any_of(runs.families.begin(), runs.families.end(),
                            [](const std::string& family) { return family.starts_with("Noto Sans CJK"); }))
        << "Japanese, Chinese and Korean";
    EXPECT_TRUE(runs.families.count("Noto Color Emoji"));
    EXPECT_EQ(runs.families.count("Inter"), font.isCustom() ? 1u : 0u);
  }
}

}  // namespace
}  // namespace brellan::ui
