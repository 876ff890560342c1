// Large runs of plain colour drawn by a cheaper shader. A triangle whose corners all sit on the
// font atlas's white pixel gets its colour times exactly one from the texture, so a shader that
// skips the texture gives the same pixels; where the colour is opaque as well, blending it gives
// exactly its own colour, so it is drawn with blending off. A software renderer then samples no
// texture, reads nothing below opaque fills and drops earlier work in the tiles they cover whole.
// Each run costs two state changes, which a software renderer pays for on the drawing thread as for
// shading many pixels: opaque runs, which save blending and earlier work too, are worth it from a
// tile's area, translucent ones, which save only the texture reads, from sixteen times that.
#pragma once

#include <vector>

#include <imgui.h>

#include "ui/owned_imvector.h"

namespace plenvor::panels::harness {

class SolidRuns {
 public:
  // Framebuffer pixels a run must cover.
  static constexpr float OPAQUE_MIN_AREA = 64 * 64;
  static constexpr float PLAIN_MIN_AREA = 256 * 256;

  SolidRuns() = default;
  SolidRuns(const SolidRuns&) = delete;
  SolidRuns& operator=(const SolidRuns&) = delete;

  // Splits the lists' commands around the large runs, with callbacks that switch to the plain
  // shader (and blending off, for opaque runs) before them and back after; `white` is where the
  // atlas `font` is opaque white. `restore` gives the lists their commands back.
  void split(ImDrawData& data, ImTextureID font, ImVec2 white);
  void restore(ImDrawData& data);
  // Frees the shader; the OpenGL context it was made on must be current.
  void release();

  // Used by the callbacks, on the renderer's OpenGL context while it draws.
  void begin_run(bool opaque);
  void end_run(bool opaque);

 private:
  void split_cmd(const ImDrawList& list, const ImDrawCmd& cmd, ImVector<ImDrawCmd>& out, ImVec2 white, float scale);
  void push_run(ImVector<ImDrawCmd>& out, const ImDrawCmd& cmd, unsigned from, unsigned to, int kind);
  bool make_program(unsigned like);

  std::vector<ui::OwnedImVector<ImDrawCmd>> cmds_;
  bool swapped_ = false;
  unsigned program_ = 0, ordinary_ = 0;  // the plain shader, and the one it stands in for
  int proj_ = -1;
  bool failed_ = false;
};

}  // namespace plenvor::panels::harness
