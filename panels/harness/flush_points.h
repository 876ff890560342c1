// A frame's drawing handed to OpenGL in a few pieces, each ended by a flush. A software renderer
// sorts triangles into tiles on the drawing thread and shades them on its worker threads only
// once the commands are flushed; flushed in pieces, the workers shade the first pieces while the
// later ones are still being sorted, rather than waiting for the whole frame. Small frames stay
// whole: each piece costs the workers a pass over the framebuffer's tiles.
#pragma once

#include <vector>

#include <imgui.h>

#include "ui/owned_imvector.h"

namespace plenvor::panels::harness {

class FlushPoints {
 public:
  static constexpr unsigned PIECES = 4;          // at most, per frame
  static constexpr unsigned MIN_INDICES = 4000;  // in each piece

  // Puts a flush after the command that ends each piece, in lists whose commands the caller has
  // finished rewriting; `restore` gives the lists those commands back.
  void place(ImDrawData& data);
  void restore(ImDrawData& data);

 private:
  std::vector<ui::OwnedImVector<ImDrawCmd>> cmds_;
  bool swapped_ = false;
};

}  // namespace plenvor::panels::harness
