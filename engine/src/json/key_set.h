// The keys one JSON object has held so far, for finding a key given twice. Keys are not copied:
// the caller names each by a 32-bit reference (a member index, an offset in the text) and says how
// to compare a reference with a key. Open addressing over 8-byte slots, at most half of them in
// use, so an object of n members costs at most 16n bytes here and nothing per key.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace plenvor::json {

class KeySet {
 public:
  // Adds `key`, known by `ref` (below UINT32_MAX). When an equal key is present already, nothing
  // is added and its reference is answered. `same(ref, key)` tells whether the key known by a
  // reference equals `key`.
  template <class Same>
  std::optional<uint32_t> insert(std::string_view key, uint32_t ref, Same&& same) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    const auto hash = static_cast<uint32_t>(std::hash<std::string_view>{}(key));
    for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
      Slot& slot = slots_[i];
      if (slot.ref == EMPTY) {
        slot = Slot{hash, ref};
        ++used_;
        return std::nullopt;
      }
      if (slot.hash == hash && same(slot.ref, key)) return slot.ref;
    }
  }

 private:
  static constexpr uint32_t EMPTY = UINT32_MAX;
  struct Slot {
    uint32_t hash = 0;
    uint32_t ref = EMPTY;
  };

  std::size_t mask() const { return slots_.size() - 1; }

  void grow() {
    std::vector<Slot> old(slots_.empty() ? 8 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.ref == EMPTY) continue;
      std::size_t i = slot.hash & mask();
      while (slots_[i].ref != EMPTY) i = (i + 1) & mask();
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

}  // namespace plenvor::json
