#pragma once
// Shaped texts kept across frames. A frame asks for the texts of the last one, under the same proposals,
// and shaping them again was most of a warm frame. The Pango measurer keeps one cache per thread (a
// layout's Pango objects belong to the thread that made them); this is that cache, bounded, the least
// recently used text going first.

#include "platform/ui/pango/pango_text.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

namespace brellan::ui {

class TextLayoutCache {
 public:
  // Everything a layout depends on: the prepared text (text, font, features, width, height, line limit)
  // and the font set it was shaped with.
  struct Key {
    PreparedText prepared;
    std::uint64_t fontSetGeneration = 0;

    friend bool operator==(const Key&, const Key&) = default;
  };

  // A frame of the four families measures 8, 24, 32 and 32 distinct texts, and the host's search for the
  // next wording lays its entry out at some 25 moments ahead, each adding the texts that read otherwise
  // there: room for all of it on one thread, at about 3.4 KB a one-line text (1.7 MB when full).
  static constexpr std::size_t defaultCapacity = 512;

  explicit TextLayoutCache(std::size_t capacity) : capacity_(capacity) {}

  // The layout kept for key, now the most recently used; null when there is none. A key of a newer font
  // set drops everything: nothing shaped with the old one can be asked for again.
  std::shared_ptr<const PangoTextLayout> find(const Key& key);
  void insert(Key key, std::shared_ptr<const PangoTextLayout> layout);

  std::size_t size() const { return entries_.size(); }
  std::size_t capacity() const { return capacity_; }

 private:
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Entry {
    std::shared_ptr<const PangoTextLayout> layout;
    std::list<const Key*>::iterator use;  // its place in uses_
  };

  std::size_t capacity_;
  std::uint64_t fontSetGeneration_ = 0;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::list<const Key*> uses_;  // most recently used first; points at entries_' keys, which do not move
};

}  // namespace brellan::ui
