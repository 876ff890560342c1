// Which pixels of a frame can differ from the frame drawn before it. The framebuffer is cut into
// square tiles; each tile keeps one hash of every triangle that may touch it, in drawing order
// (its three vertices, its texture and its scissor). Where a tile's hash is the same as last
// frame's, the same triangles would be drawn there again onto the same clear colour and give the
// same pixels, so only the changed tiles need drawing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <imgui.h>

namespace plenvor::panels::harness {

// Whole framebuffer pixels [x0, x1) x [y0, y1), rows counted from the top.
struct PixelRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool operator==(const PixelRect&) const = default;
};

inline PixelRect intersect(const PixelRect& a, const PixelRect& b) {
  return {a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1, a.y1 < b.y1 ? a.y1 : b.y1};
}

// The bounding box of two rectangles; an empty one adds nothing.
inline PixelRect join(const PixelRect& a, const PixelRect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {a.x0 < b.x0 ? a.x0 : b.x0, a.y0 < b.y0 ? a.y0 : b.y0, a.x1 > b.x1 ? a.x1 : b.x1, a.y1 > b.y1 ? a.y1 : b.y1};
}

// Whether two rectangles share a pixel.
inline bool overlap(const PixelRect& a, const PixelRect& b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The scissor a draw command gets: its clip rectangle projected and truncated as Dear ImGui's
// OpenGL3 renderer does (left and top truncated, width and height truncated), top-down.
PixelRect scissor_of(const ImVec4& clip, const ImDrawData& data, int fb_height);

class Damage {
 public:
  static constexpr int TILE = 16;  // pixels
  // More separate rectangles than this are joined, those nearby first, so that few tiles that did
  // not change are drawn with them.
  static constexpr size_t MAX_RECTS = 12;
  // Below that, rectangles are still joined where the join draws at most this many tiles more: each
  // rectangle repeats every draw command that reaches it, and a software renderer's cost for a
  // command is about that of shading this many tiles of a panel's layered pictures.
  static constexpr int JOIN_TILES = 64;

  explicit Damage(int join_tiles = JOIN_TILES) : join_tiles_(join_tiles) {}

  // Hashes the frame, compares it with the frame before and answers the rectangles (disjoint,
  // whole tiles clipped to the framebuffer) to draw again: all of it for the first frame, after
  // `invalidate`, a new size, or draw data with callbacks. Also keeps each triangle's pixel bounds
  // (see `bounds`).
  std::span<const PixelRect> update(const ImDrawData& data, int fb_width, int fb_height);
  // The next update answers the whole framebuffer.
  void invalidate() { valid_ = false; }

  // Triangles of the texture `tag` show a layer drawn with `layer`'s frames: each tile they touch
  // takes in the layer's hash there too, so that a change in the layer redraws those tiles. The
  // layer's damage must cover a framebuffer of the same size and outlive the next update.
  void show_layer(ImTextureID tag, const Damage* layer) { layers_.push_back({tag, layer}); }
  void forget_layers() { layers_.clear(); }
  // The hash of tile (column, row) in the last update; 0 outside the framebuffer.
  uint64_t tile(int col, int row) const {
    return col >= 0 && row >= 0 && col < cols_ && row < rows_ ? last_[static_cast<size_t>(row) * cols_ + col] : 0;
  }

  // The pixel bounds (grown by a pixel, within their command's scissor; empty when clipped away)
  // of the last frame's triangles, list after list and in index order within each list.
  std::span<const PixelRect> bounds() const { return bounds_; }

 private:
  void hash_frame(const ImDrawData& data, int fb_height);
  void hash_list(const ImDrawList& list, const ImDrawData& data, int fb_height);
  void collect_rects();
  void merge_rects();

  int join_tiles_;
  int cols_ = 0, rows_ = 0, width_ = 0, height_ = 0;
  bool valid_ = false;
  bool callbacks_ = false;  // the frame has draw callbacks, which no hash can see into
  std::vector<uint64_t> tiles_, last_;
  std::vector<uint64_t> vertices_;  // one list's vertex hashes
  std::vector<PixelRect> bounds_, rects_;
  std::vector<size_t> open_, next_;  // rectangles that reach the row before, and this row
  struct Shown {
    ImTextureID tag;
    const Damage* damage;
  };
  std::vector<Shown> layers_;
};

}  // namespace plenvor::panels::harness
