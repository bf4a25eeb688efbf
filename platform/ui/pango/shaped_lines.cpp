/*
 * Builds Pango layouts and supplies the hash and per-thread cache by which a shaped line is found
 * again. A probe hashes borrowed text and font; on a miss the caller builds with makeLayout and
 * inserts the result. Layouts come from the thread's own text context, so they stay on that
 * thread.
 */
#include "platform/ui/pango/shaped_lines.h"

#include "platform/ui/pango/font_resolver.h"

#include <functional>
#include <string_view>

namespace brellan::ui {

namespace {

void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

std::size_t ShapedLineKeyHash::operator()(const ShapedLineProbe& key) const {
  std::size_t seed = std::hash<std::string_view>{}(key.text);
  combine(seed, std::hash<std::string_view>{}(key.font.faceName()));
  combine(seed, std::hash<double>{}(key.font.size()));
  // Packs three values into one number: weight 3, design 1 and a custom font give 24 + 2 + 1 = 27.
  combine(seed, static_cast<std::size_t>(key.font.weight()) * 8 + static_cast<std::size_t>(key.font.design()) * 2 +
                    (key.font.isCustom() ? 1 : 0));
  combine(seed, (key.monospacedDigit ? 1U : 0U));
  combine(seed, std::hash<std::uint64_t>{}(key.fontSetGeneration));
  return seed;
}

std::size_t ShapedLineKeyHash::operator()(const ShapedLineKey& key) const {
  // Hashed as a probe, because a stored key and an equal probe must hash alike for find to match
  // them.
  return (*this)(ShapedLineProbe{key.text, key.font, key.monospacedDigit, key.fontSetGeneration});
}

LayoutPtr makeLayout(const PangoFontDescription* description, bool monospacedDigit, const std::string& text) {
  LayoutPtr layout(pango_layout_new(textContext()));
  pango_layout_set_auto_dir(layout.get(), FALSE);
  // Pango copies the description, so the caller still owns its own.
  pango_layout_set_font_description(layout.get(), description);
  if (monospacedDigit) {
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum=1"));
    pango_layout_set_attributes(layout.get(), attributes);
    pango_attr_list_unref(attributes);
  }
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  return layout;
}

ShapedLineCache& threadShapedLines() {
  // The thread's text engine is made first (fontSetGeneration), so the cache goes before it.
  thread_local ShapedLineCache cache((static_cast<void>(fontSetGeneration()), ShapedLineCache::defaultCapacity));
  return cache;
}

}  // namespace brellan::ui
