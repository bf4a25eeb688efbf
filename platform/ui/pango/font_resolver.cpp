#include "platform/ui/pango/font_resolver.h"

#include "platform/ui/pango/font_configuration.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace brellan::ui {

namespace {

int applicationFontCount() {
  FcFontSet* fonts = FcConfigGetFonts(fontConfiguration(), FcSetApplication);
  return fonts == nullptr ? 0 : fonts->nfont;
}

struct DescriptionDeleter {
  void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
using DescriptionPtr = std::unique_ptr<PangoFontDescription, DescriptionDeleter>;

// Each thread has its own font map and context, as Pango's font maps are not shared across threads.
// Made on first use, so fonts registered before the first text render are in it; refreshed when the
// application font set grows later.
struct ThreadTextState {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  int knownApplicationFonts = -1;
  std::uint64_t generation = 0;
  std::unordered_map<std::string, std::pair<DescriptionPtr, std::string>> faces;
  std::unordered_map<std::string, std::string> families;  // by description without size
  std::vector<Font> started;                  // fonts whose lookup has begun (a few: one per size and face)
  std::vector<PangoFontset*> startedFontsets;  // kept, so that Pango keeps their lookups

  void forgetStarted() {
    started.clear();
    for (PangoFontset* fontset : startedFontsets) g_object_unref(fontset);
    startedFontsets.clear();
  }

  ~ThreadTextState() {
    faces.clear();
    families.clear();
    forgetStarted();
    if (context != nullptr) g_object_unref(context);
    if (fontMap != nullptr) g_object_unref(fontMap);
  }

  void refresh() {
    const int count = applicationFontCount();
    if (fontMap == nullptr) {
      // Made before the font map, whose creation would otherwise start loading fontconfig's full
      // configuration; and named rather than taken as current, since a library that reinitialises
      // fontconfig replaces the current configuration, not this one.
      FcConfig* config = fontConfiguration();
      fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
      pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
      // At the context's resolution: Pango measures a font's line height in a context of the font map's
      // own making, whose fonts would otherwise be looked up and sorted again at 96 dpi.
      pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(fontMap), 72);
      context = pango_font_map_create_context(fontMap);
      // Metrics unhinted, no hinting and glyph positions kept fractional (Pango rounds them to whole
      // units of this 72-dpi context otherwise): a text is as wide as the font's advances say, the same at
      // every scale.
      pango_context_set_round_glyph_positions(context, FALSE);
      // The widget's languages are all written left to right.
      pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
      cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
      cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
      pango_cairo_context_set_font_options(context, options);
      cairo_font_options_destroy(options);
      pango_cairo_context_set_resolution(context, 72);
      knownApplicationFonts = count;
    } else if (count != knownApplicationFonts) {
      pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(fontMap));
      pango_context_changed(context);
      faces.clear();
      families.clear();
      forgetStarted();
      knownApplicationFonts = count;
      ++generation;
    }
  }
};

ThreadTextState& state() {
  thread_local ThreadTextState threadState;
  threadState.refresh();
  return threadState;
}

PangoWeight pangoWeight(Font::Weight weight) {
  switch (weight) {
    case Font::Weight::ultraLight: return PANGO_WEIGHT_ULTRALIGHT;
    case Font::Weight::thin: return PANGO_WEIGHT_THIN;
    case Font::Weight::light: return PANGO_WEIGHT_LIGHT;
    case Font::Weight::regular: return PANGO_WEIGHT_NORMAL;
    case Font::Weight::medium: return PANGO_WEIGHT_MEDIUM;
    case Font::Weight::semibold: return PANGO_WEIGHT_SEMIBOLD;
    case Font::Weight::bold: return PANGO_WEIGHT_BOLD;
    case Font::Weight::heavy: return PANGO_WEIGHT_HEAVY;
    case Font::Weight::black: return PANGO_WEIGHT_ULTRAHEAVY;
  }
  return PANGO_WEIGHT_NORMAL;
}

const char* systemFamily(Font::Design design) {
  switch (design) {
    case Font::Design::serif: return "serif";
    case Font::Design::monospaced: return "monospace";
    case Font::Design::standard:
    case Font::Design::rounded: return "sans-serif";
  }
  return "sans-serif";
}

// The face with this PostScript name in the current configuration, or null.
PangoFontDescription* lookUpFace(const std::string& faceName) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(faceName.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_WIDTH, nullptr);
  FcFontSet* found = FcFontList(fontConfiguration(), pattern, objects);
  PangoFontDescription* description = nullptr;
  if (found != nullptr && found->nfont > 0) {
    description = pango_fc_font_description_from_pattern(found->fonts[0], FALSE);
  }
  if (found != nullptr) FcFontSetDestroy(found);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return description;
}

// The description for a font, without its size; owned by the caller.
PangoFontDescription* describe(ThreadTextState& threadState, const Font& font) {
  PangoFontDescription* description = nullptr;
  if (font.isCustom()) {
    auto cached = threadState.faces.find(font.faceName());
    if (cached == threadState.faces.end()) {
      PangoFontDescription* face = lookUpFace(font.faceName());
      std::string family = face != nullptr ? pango_font_description_get_family(face) : "";
      cached = threadState.faces.emplace(font.faceName(), std::make_pair(DescriptionPtr(face), family)).first;
    }
    if (cached->second.first) description = pango_font_description_copy(cached->second.first.get());
  }
  if (description == nullptr) {
    // The system face; also the fallback for a custom face that is not available.
    description = pango_font_description_new();
    pango_font_description_set_family(description, systemFamily(font.design()));
    pango_font_description_set_weight(description, font.isCustom() ? PANGO_WEIGHT_NORMAL : pangoWeight(font.weight()));
  }
  return description;
}

}  // namespace

PangoContext* textContext() { return state().context; }

void startFontLookup(const Font& font) {
  ThreadTextState& threadState = state();
  if (std::find(threadState.started.begin(), threadState.started.end(), font) != threadState.started.end()) return;
  threadState.started.push_back(font);
  DescriptionPtr description(describe(threadState, font));
  pango_font_description_set_absolute_size(description.get(), (font.size() > 0 ? font.size() : 12) * PANGO_SCALE);
  // Pango matches and sorts the font set for a new description in threads of its own, and the layout
  // waits for them when it first needs the face. Starting every text's lookups here, before any is
  // measured, lets them run side by side instead of one wait after another. In the language the layout
  // itemizes in (the context's, the default one unless set) and in none, in which Pango measures a
  // font's line height.
  PangoLanguage* language = pango_context_get_language(threadState.context);
  if (language == nullptr) language = pango_language_get_default();
  for (PangoLanguage* each : {language, static_cast<PangoLanguage*>(nullptr)}) {
    if (PangoFontset* fontset =
            pango_font_map_load_fontset(threadState.fontMap, threadState.context, description.get(), each)) {
      threadState.startedFontsets.push_back(fontset);
    }
  }
}

std::uint64_t fontSetGeneration() { return state().generation; }

ResolvedFont resolveFont(const Font& font) {
  ThreadTextState& threadState = state();
  PangoFontDescription* description = describe(threadState, font);
  // The family fontconfig actually gives for the description (independent of the size). Looked up at the
  // text's size, whose fonts the layout loads anyway: each new size costs Pango a lookup and a sort.
  char* key = pango_font_description_to_string(description);
  auto known = threadState.families.find(key);
  if (known == threadState.families.end()) {
    std::string family;
    pango_font_description_set_absolute_size(description, (font.size() > 0 ? font.size() : 12) * PANGO_SCALE);
    if (PangoFont* loaded = pango_font_map_load_font(threadState.fontMap, threadState.context, description)) {
      PangoFontDescription* actual = pango_font_describe(loaded);
      if (const char* name = pango_font_description_get_family(actual)) family = name;
      pango_font_description_free(actual);
      g_object_unref(loaded);
    }
    known = threadState.families.emplace(key, family).first;
  }
  g_free(key);
  const std::string family = known->second;
  pango_font_description_set_absolute_size(description, font.size() * PANGO_SCALE);
  return {description, family};
}

}  // namespace brellan::ui
