#include "platform/ui/pango/text_layout_cache.h"

#include <functional>
#include <string_view>

namespace brellan::ui {

namespace {

void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

template <typename T>
std::size_t hashOf(const std::optional<T>& value) {
  return value ? std::hash<T>{}(*value) : 0x5bd1e995;
}

}  // namespace

std::size_t TextLayoutCache::KeyHash::operator()(const Key& key) const {
  const TextRequest& request = key.prepared.request;
  std::size_t seed = std::hash<std::string_view>{}(request.text);
  combine(seed, std::hash<std::string_view>{}(request.font.faceName()));
  combine(seed, std::hash<double>{}(request.font.size()));
  combine(seed, static_cast<std::size_t>(request.font.weight()) * 8 + static_cast<std::size_t>(request.font.design()) * 2 +
                    (request.font.isCustom() ? 1 : 0));
  combine(seed, hashOf(request.lineLimit));
  combine(seed, hashOf(request.width));
  combine(seed, hashOf(request.height));
  combine(seed, (request.monospacedDigit ? 1U : 0U) + (key.prepared.cut ? 2U : 0U));
  combine(seed, std::hash<std::uint64_t>{}(key.fontSetGeneration));
  return seed;
}

std::shared_ptr<const PangoTextLayout> TextLayoutCache::find(const Key& key) {
  if (key.fontSetGeneration != fontSetGeneration_) {
    entries_.clear();
    uses_.clear();
    fontSetGeneration_ = key.fontSetGeneration;
    return nullptr;
  }
  const auto found = entries_.find(key);
  if (found == entries_.end()) return nullptr;
  uses_.splice(uses_.begin(), uses_, found->second.use);
  return found->second.layout;
}

void TextLayoutCache::insert(Key key, std::shared_ptr<const PangoTextLayout> layout) {
  if (capacity_ == 0) return;
  if (key.fontSetGeneration != fontSetGeneration_) {
    entries_.clear();
    uses_.clear();
    fontSetGeneration_ = key.fontSetGeneration;
  }
  if (const auto found = entries_.find(key); found != entries_.end()) {
    found->second.layout = std::move(layout);
    uses_.splice(uses_.begin(), uses_, found->second.use);
    return;
  }
  if (entries_.size() >= capacity_) {
    // Found first and erased by place: the key in uses_ lives in the entry being erased.
    const auto leastRecent = entries_.find(*uses_.back());
    uses_.pop_back();
    entries_.erase(leastRecent);
  }
  const auto placed = entries_.emplace(std::move(key), Entry{std::move(layout), {}}).first;
  uses_.push_front(&placed->first);
  placed->second.use = uses_.begin();
}

}  // namespace brellan::ui
