/*
 * Adds colour-blended quads straight to an ImGui draw list and prepares colours and pixel
 * positions for them.
 */
#include "fx/space/shapes.h"

#include <algorithm>
#include <cmath>

#include <imgui_internal.h>

namespace plenvor::panels::fx::space {

void quad(ImDrawList& p, ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d, theme::Rgba ca, theme::Rgba cb, theme::Rgba cc,
          theme::Rgba cd) {
  const ImVec2 uv = p._Data->TexUvWhitePixel;
  p.PrimReserve(6, 4);
  // Read after PrimReserve, which may restart the vertex numbering, and before the writes, which
  // advance it. The reserved counts must match the six indices and four vertices written.
  const auto base = static_cast<ImDrawIdx>(p._VtxCurrentIdx);
  p.PrimWriteVtx(a, uv, theme::to_im(ca));
  p.PrimWriteVtx(b, uv, theme::to_im(cb));
  p.PrimWriteVtx(c, uv, theme::to_im(cc));
  p.PrimWriteVtx(d, uv, theme::to_im(cd));
  for (const int i : {0, 1, 2, 0, 2, 3}) p.PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

theme::Rgba at_alpha(theme::Rgba c, int a) {
  a = std::clamp(a, 0, 255);
  const auto s = [a](uint8_t v) { return static_cast<uint8_t>(std::lround(v * a / 255.0)); };
  return {s(c.r), s(c.g), s(c.b), static_cast<uint8_t>(a)};
}

float px(float v) { return std::round(v) + 0.5f; }

}  // namespace plenvor::panels::fx::space
