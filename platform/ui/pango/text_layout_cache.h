#pragma once
// Shaped texts kept across frames. A frame asks for the texts of the last one, under the same proposals,
// and shaping them again was most of a warm frame. The Pango measurer keeps one cache per thread (a
// layout's Pango objects belong to the thread that made them); this is that cache, bounded, the least
// recently used text going first.

#include "platform/ui/pango/pango_text.h"

#include "platform/ui/pango/recently_used.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace brellan::ui {

// Everything a layout depends on: the prepared text (text, font, features, width, height, line limit)
// and the font set it was shaped with.
struct TextLayoutKey {
  PreparedText prepared;
  std::uint64_t fontSetGeneration = 0;

  friend bool operator==(const TextLayoutKey&, const TextLayoutKey&) = default;
};
struct TextLayoutKeyHash {
  std::size_t operator()(const TextLayoutKey& key) const;
};

class TextLayoutCache : public RecentlyUsed<TextLayoutKey, std::shared_ptr<const PangoTextLayout>, TextLayoutKeyHash> {
 public:
  using Key = TextLayoutKey;

  // A frame of the four families measures 8, 24, 32 and 32 distinct texts, and the host's search for the
  // next wording lays its entry out at some 25 moments ahead, each adding the texts that read otherwise
  // there: room for all of it on one thread, at about 3.4 KB a one-line text (1.7 MB when full).
  static constexpr std::size_t defaultCapacity = 512;

  using RecentlyUsed::RecentlyUsed;
};

}  // namespace brellan::ui
