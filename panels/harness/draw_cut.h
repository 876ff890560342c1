// A frame's draw lists cut down to some rectangles of the framebuffer: each command is repeated
// once per rectangle it reaches, its clip narrowed to the rectangle, with only the triangles that
// can touch it. Drawn after clearing just those rectangles, it gives there the pixels the whole
// frame would give.
#pragma once

#include <span>
#include <vector>

#include <imgui.h>

#include "harness/damage.h"

namespace plenvor::panels::harness {

class DrawCut {
 public:
  // Puts the cut commands and indices in place of the lists' own (the vertices stay) and answers
  // true; false, with the lists untouched, where a rectangle's clip cannot be given exactly at this
  // scale or the frame has callbacks. `bounds` are the triangles' pixel bounds in the order
  // `Damage` keeps them; `rects` are disjoint.
  bool cut(ImDrawData& data, std::span<const PixelRect> rects, std::span<const PixelRect> bounds, int fb_height);
  // Gives the lists their own commands and indices back.
  void restore(ImDrawData& data);

 private:
  struct Lists {
    ImVector<ImDrawCmd> cmds;
    ImVector<ImDrawIdx> idx;
  };
  bool cut_list(ImDrawList& list, Lists& out, const ImDrawData& data, std::span<const PixelRect> rects,
                std::span<const PixelRect> bounds, size_t& first, int fb_height);

  std::vector<Lists> lists_;
  bool swapped_ = false;
};

}  // namespace plenvor::panels::harness
