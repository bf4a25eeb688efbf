/*
 * Hashes a prepared text and its font set generation for the measured-text cache. The key's
 * defaulted equality decides a match, so a field left out of the hash costs only collisions.
 */
#include "platform/ui/pango/text_layout_cache.h"

#include <functional>
#include <string_view>

namespace brellan::ui {

namespace {

void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

template <typename T>
std::size_t hashOf(const std::optional<T>& value) {
  // An absent value gets a fixed hash; equality still tells it from a present one that hashes the
  // same.
  return value ? std::hash<T>{}(*value) : 0x5bd1e995;
}

}  // namespace

std::size_t TextLayoutKeyHash::operator()(const TextLayoutKey& key) const {
  const TextRequest& request = key.prepared.request;
  std::size_t seed = std::hash<std::string_view>{}(request.text);
  combine(seed, std::hash<std::string_view>{}(request.font.faceName()));
  combine(seed, std::hash<double>{}(request.font.size()));
  combine(seed, static_cast<std::size_t>(request.font.weight()) * 8 + static_cast<std::size_t>(request.font.design()) * 2 +
                    (request.font.isCustom() ? 1 : 0));
  combine(seed, hashOf(request.lineLimit));
  combine(seed, hashOf(request.width));
  combine(seed, hashOf(request.height));
  // Two flags in separate bits: tabular digits on a cut text give 1 + 2 = 3.
  combine(seed, (request.monospacedDigit ? 1U : 0U) + (key.prepared.cut ? 2U : 0U));
  combine(seed, std::hash<std::uint64_t>{}(key.fontSetGeneration));
  return seed;
}

}  // namespace brellan::ui
