// Content keys and the layer cache: expensive pictures (swells, curves, graphs) are drawn once
// into a scratch list, kept as a ready mesh under a slot and served again while their key (and the
// display scale) stays the same. The cache belongs to the panel's state; main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "hash/siphash.h"
#include "theme/colour.h"

namespace plenvor::panels::ulvo::style {

// A 64-bit content hash built field by field (SipHash-1-3 with zero keys).
class Key {
 public:
  explicit Key(std::string_view name) { s(name); }
  Key& s(std::string_view text) {
    h_.write(text);
    h_.write_u8(0xFF);
    return *this;
  }
  Key& f(float x);
  Key& u(uint64_t n) {
    h_.write_u64(n);
    return *this;
  }
  Key& col(theme::Rgba c);
  // Each side rounded to the nearest whole point.
  Key& rect(const ImRect& r);
  uint64_t done() const { return h_.finish(); }

 private:
  hash::SipHasher13 h_;
};

// The slot id of a cached layer: Key(name).u(index).done().
uint64_t slot(std::string_view name, uint64_t index);

// A tessellated picture in absolute panel coordinates.
struct Mesh {
  std::vector<ImDrawVert> vertices;
  std::vector<ImDrawIdx> indices;
};
using Shape = std::shared_ptr<const Mesh>;  // null: nothing to draw

// Adds a kept picture to a painter.
void paint(ImDrawList* painter, const Shape& shape);

class Layers {
 public:
  static constexpr size_t MAX_SLOTS = 161;

  // The picture of `slot`: served from the cache when it was built for this key at the present
  // display scale, else drawn by `draw` into the scratch list and kept.
  Shape get(uint64_t slot, uint64_t key, const std::function<void(ImDrawList&)>& draw);

  uint64_t built = 0;
  uint64_t reused = 0;
  size_t size() const { return map_.size(); }

 private:
  struct Entry {
    uint64_t stamp = 0;
    Shape shape;
  };
  std::unordered_map<uint64_t, Entry> map_;
  std::unique_ptr<ImDrawList> scratch_;
};

}  // namespace plenvor::panels::ulvo::style
