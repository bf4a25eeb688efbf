#pragma once
// A bounded map that forgets its least recently used entry first, and everything at once when a key of a
// newer font set arrives (nothing shaped with the old one can be asked for again). Both of the text
// engine's per-thread caches are one: the measured texts and the shaped lines the backend draws.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>

namespace brellan::ui {

// Key has a `fontSetGeneration` member; Value is a handle (null when absent).
template <typename Key, typename Value, typename Hash>
class RecentlyUsed {
 public:
  explicit RecentlyUsed(std::size_t capacity) : capacity_(capacity) {}

  // The value kept for key, now the most recently used; a null Value when there is none. `key` may be
  // of another type that Hash and Key's == take (a view of a key, which costs no copy to make).
  template <typename Probe = Key>
  Value find(const Probe& key) {
    if (key.fontSetGeneration != fontSetGeneration_) {
      forgetAll(key.fontSetGeneration);
      return Value{};
    }
    const auto found = entries_.find(key);
    if (found == entries_.end()) return Value{};
    uses_.splice(uses_.begin(), uses_, found->second.use);
    return found->second.value;
  }

  void insert(Key key, Value value) {
    if (capacity_ == 0) return;
    if (key.fontSetGeneration != fontSetGeneration_) forgetAll(key.fontSetGeneration);
    if (const auto found = entries_.find(key); found != entries_.end()) {
      found->second.value = std::move(value);
      uses_.splice(uses_.begin(), uses_, found->second.use);
      return;
    }
    if (entries_.size() >= capacity_) {
      // Found first and erased by place: the key in uses_ lives in the entry being erased.
      const auto leastRecent = entries_.find(*uses_.back());
      uses_.pop_back();
      entries_.erase(leastRecent);
    }
    const auto placed = entries_.emplace(std::move(key), Entry{std::move(value), {}}).first;
    uses_.push_front(&placed->first);
    placed->second.use = uses_.begin();
  }

  std::size_t size() const { return entries_.size(); }
  std::size_t capacity() const { return capacity_; }

 private:
  struct Entry {
    Value value;
    typename std::list<const Key*>::iterator use;  // its place in uses_
  };

  void forgetAll(std::uint64_t generation) {
    entries_.clear();
    uses_.clear();
    fontSetGeneration_ = generation;
  }

  std::size_t capacity_;
  std::uint64_t fontSetGeneration_ = 0;
  std::unordered_map<Key, Entry, Hash, std::equal_to<>> entries_;
  std::list<const Key*> uses_;  // most recently used first; points at entries_' keys, which do not move
};

}  // namespace brellan::ui
