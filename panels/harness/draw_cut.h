// A frame's draw lists cut down to some rectangles of the framebuffer: each command is repeated
// once per rectangle it reaches, its clip narrowed to the rectangle, with only the triangles that
// can touch it. Drawn after clearing just those rectangles, it gives there the pixels the whole
// frame would give.
//
// Where an opaque fill of plain colour covers a whole rectangle, nothing drawn there before it can
// show: the rectangle's triangles start at that fill and it needs no clearing.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include <imgui.h>

#include "harness/damage.h"
#include "ui/owned_imvector.h"

namespace plenvor::panels::harness {

// Where the font atlas is opaque white: a triangle of that texture whose corners all sit there
// draws its vertex colours alone.
struct WhitePixel {
  ImTextureID texture;
  ImVec2 uv;
};

class DrawCut {
 public:
  // Puts the cut commands and indices in place of the lists' own (the vertices stay) and answers
  // true; false, with the lists untouched, where a rectangle's clip cannot be given exactly at this
  // scale or the frame has callbacks. `bounds` are the triangles' pixel bounds in the order
  // `Damage` keeps them; `rects` are disjoint. Without `white` no fill counts as covering.
  bool cut(ImDrawData& data, std::span<const PixelRect> rects, std::span<const PixelRect> bounds, int fb_height,
           std::optional<WhitePixel> white = std::nullopt);
  // Whether the last cut's rectangle `k` is covered whole by an opaque fill, so needs no clearing.
  bool covered(size_t k) const { return k < covered_.size() && covered_[k]; }
  // Gives the lists their own commands and indices back.
  void restore(ImDrawData& data);

 private:
  struct Lists {
    ui::OwnedImVector<ImDrawCmd> cmds;
    ui::OwnedImVector<ImDrawIdx> idx;
  };
  // A run of triangles sharing their first corner, each after the first continuing the last one's
  // far edge: together they fill the polygon of their corners.
  struct Fan {
    const ImDrawList* list = nullptr;
    const ImDrawCmd* cmd = nullptr;
    unsigned from = 0, to = 0;  // element offsets within the command
    size_t first = 0;           // the first triangle's place among all of the frame's
    PixelRect box;              // the union of the triangles' bounds
  };
  void find_covers(const ImDrawData& data, std::span<const PixelRect> rects, std::span<const PixelRect> bounds,
                   int fb_height, std::optional<WhitePixel> white);
  void close_fan(const Fan& fan, const ImDrawData& data, std::span<const PixelRect> rects, int fb_height,
                 WhitePixel white);
  bool cut_list(ImDrawList& list, Lists& out, const ImDrawData& data, std::span<const PixelRect> rects,
                std::span<const PixelRect> bounds, size_t& first, int fb_height);

  std::vector<Lists> lists_;
  // Per rectangle: how many of the frame's first triangles its last covering fill hides, and
  // whether it has one.
  std::vector<size_t> hidden_;
  std::vector<char> covered_;
  std::vector<ImVec2> polygon_;
  bool swapped_ = false;
};

}  // namespace plenvor::panels::harness
