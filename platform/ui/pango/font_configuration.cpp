#include "platform/ui/pango/font_configuration.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

namespace brellan::ui {

namespace {

// Debian's font folders and cache folders (as its fonts.conf names them), and of its rule files only
// what changes which face a widget's text gets: bitmap fonts left out, a family without a generic one
// falling back through sans-serif, the generic families with their faces from the fonts the install
// script brings first, colour faces for emoji, the CJK face of the text's language, colour bitmap faces
// (the emoji) scaled to the size asked for, and emboldening for a face without a bold. Hinting and
// antialiasing rules are left out: the text engine sets its own.
constexpr char builtInRules[] = R"(
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
  <config><rescan><int>0</int></rescan></config>

  <selectfont>
    <rejectfont><pattern><patelt name="scalable"><bool>false</bool></patelt></pattern></rejectfont>
  </selectfont>

  <match target="pattern">
    <test qual="all" name="family" compare="not_eq"><string>sans-serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>monospace</string></test>
    <edit name="family" mode="append_last"><string>sans-serif</string></edit>
  </match>

  <alias><family>sans-serif</family><prefer><family>Noto Sans</family><family>DejaVu Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>Noto Serif</family><family>DejaVu Serif</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>Noto Sans Mono</family><family>DejaVu Sans Mono</family></prefer></alias>
  <alias binding="same"><family>emoji</family><prefer><family>Noto Color Emoji</family></prefer></alias>

  <match>
    <test name="lang"><string>und-zsye</string></test>
    <test qual="all" name="color" compare="not_eq"><bool>true</bool></test>
    <test qual="all" name="color" compare="not_eq"><bool>false</bool></test>
    <edit name="color" mode="append"><bool>true</bool></edit>
  </match>

  <match target="font">
    <test name="outline" compare="eq"><bool>false</bool></test>
    <edit name="pixelsizefixupfactor" mode="assign">
      <divide><name target="pattern">pixelsize</name><name target="font">pixelsize</name></divide>
    </edit>
  </match>
  <match target="font">
    <test name="outline" compare="eq"><bool>false</bool></test>
    <test name="pixelsizefixupfactor" compare="not_eq"><double>1.0</double></test>
    <edit name="matrix" mode="assign">
      <times>
        <name>matrix</name>
        <matrix><name>pixelsizefixupfactor</name><double>0</double><double>0</double><name>pixelsizefixupfactor</name></matrix>
      </times>
    </edit>
    <edit name="size" mode="assign"><divide><name>size</name><name>pixelsizefixupfactor</name></divide></edit>
  </match>

  <match target="font">
    <test name="weight" compare="less_eq"><const>medium</const></test>
    <test target="pattern" name="weight" compare="more_eq"><const>bold</const></test>
    <edit name="embolden" mode="assign"><bool>true</bool></edit>
    <edit name="weight" mode="assign"><const>bold</const></edit>
  </match>
)";

// For a text in Japanese, Korean or Chinese, each generic family starts with the Noto CJK face of that
// language (as Debian's fonts-noto-cjk sets it up); the Chinese ones bind strongly.
std::string cjkRules() {
  struct Language {
    const char* lang;
    const char* region;
    bool strong;
  };
  constexpr Language languages[] = {
      {"ja", "JP", false}, {"ko", "KR", false}, {"zh-cn", "SC", true}, {"zh-tw", "TC", true}, {"zh-hk", "HK", true}};
  constexpr std::pair<const char*, const char*> generics[] = {
      {"sans-serif", "Noto Sans CJK "}, {"serif", "Noto Serif CJK "}, {"monospace", "Noto Sans Mono CJK "}};
  std::string rules;
  for (const auto& [generic, face] : generics) {
    for (const Language& language : languages) {
      rules += std::string("<match target=\"pattern\"><test name=\"lang\"><string>") + language.lang +
               "</string></test><test name=\"family\"><string>" + generic +
               "</string></test><edit name=\"family\" mode=\"prepend\"" + (language.strong ? " binding=\"strong\"" : "") +
               "><string>" + face + language.region + "</string></edit></match>\n";
    }
  }
  // A text whose language is not known gets the Japanese face right after its generic family, as the
  // CJK face's own folder order would give it, so that another CJK font installed later cannot take its
  // place by where it lies in the font set.
  for (const auto& [generic, face] : generics) {
    rules += std::string("<match target=\"pattern\"><test name=\"family\"><string>") + generic +
             "</string></test><edit name=\"family\" mode=\"append\"><string>" + face + "JP</string></edit></match>\n";
  }
  return rules;
}

bool userNamedAConfiguration() {
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

bool hasSystemFonts(FcConfig* config) {
  FcFontSet* fonts = FcConfigGetFonts(config, FcSetSystem);
  return fonts != nullptr && fonts->nfont > 0;
}

FcConfig* makeConfiguration() {
  if (!userNamedAConfiguration()) {
    if (FcConfig* builtIn = makeBuiltInFontConfiguration()) {
      if (hasSystemFonts(builtIn) && FcConfigSetCurrent(builtIn)) return builtIn;
      FcConfigDestroy(builtIn);
    }
  }
  // fontconfig's own configuration, kept referenced: a later reinitialisation may replace the current one.
  return FcConfigReference(nullptr);
}

}  // namespace

FcConfig* makeBuiltInFontConfiguration() {
  FcConfig* config = FcConfigCreate();
  if (config == nullptr) return nullptr;
  const std::string description = std::string("<?xml version=\"1.0\"?>\n<fontconfig>") + builtInRules + cjkRules() +
                                  "</fontconfig>\n";
  if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(description.c_str()), FcTrue) ||
      !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

FcConfig* fontConfiguration() {
  // Made once; concurrent first callers wait for it. It lives as long as the process.
  static FcConfig* const configuration = makeConfiguration();
  return configuration;
}

bool addApplicationFont(const std::filesystem::path& file) {
  return FcConfigAppFontAddFile(fontConfiguration(), reinterpret_cast<const FcChar8*>(file.c_str())) != FcFalse;
}

}  // namespace brellan::ui
