#include "harness/draw_cut.h"

namespace plenvor::panels::harness {
namespace {

// A clip rectangle in points whose scissor is exactly `r`, when floats allow it at this scale.
bool clip_for(const PixelRect& r, const ImDrawData& data, int fb_height, ImVec4& clip) {
  const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
  clip = ImVec4(static_cast<float>(r.x0) / scale.x + off.x, static_cast<float>(r.y0) / scale.y + off.y,
                static_cast<float>(r.x1) / scale.x + off.x, static_cast<float>(r.y1) / scale.y + off.y);
  return scissor_of(clip, data, fb_height) == r;
}

}  // namespace

bool DrawCut::cut(ImDrawData& data, std::span<const PixelRect> rects, std::span<const PixelRect> bounds,
                  int fb_height) {
  if (lists_.size() < static_cast<size_t>(data.CmdListsCount)) lists_.resize(data.CmdListsCount);
  size_t first = 0;
  for (int n = 0; n < data.CmdListsCount; ++n)
    if (!cut_list(*data.CmdLists[n], lists_[n], data, rects, bounds, first, fb_height)) return false;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    data.CmdLists[n]->CmdBuffer.swap(lists_[n].cmds);
    data.CmdLists[n]->IdxBuffer.swap(lists_[n].idx);
  }
  swapped_ = true;
  return true;
}

bool DrawCut::cut_list(ImDrawList& list, Lists& out, const ImDrawData& data, std::span<const PixelRect> rects,
                       std::span<const PixelRect> bounds, size_t& first, int fb_height) {
  out.cmds.resize(0);
  out.idx.resize(0);
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.UserCallback) return false;
    const size_t count = cmd.ElemCount / 3;
    if (first + count > bounds.size()) return false;
    const PixelRect scissor = scissor_of(cmd.ClipRect, data, fb_height);
    const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
    for (const PixelRect& rect : rects) {
      const PixelRect r = intersect(scissor, rect);
      if (r.empty()) continue;
      ImDrawCmd part = cmd;
      if (!clip_for(r, data, fb_height, part.ClipRect)) return false;
      part.IdxOffset = static_cast<unsigned>(out.idx.Size);
      for (size_t t = 0; t < count; ++t) {
        if (intersect(bounds[first + t], r).empty()) continue;
        out.idx.push_back(idx[3 * t]);
        out.idx.push_back(idx[3 * t + 1]);
        out.idx.push_back(idx[3 * t + 2]);
      }
      part.ElemCount = static_cast<unsigned>(out.idx.Size) - part.IdxOffset;
      if (part.ElemCount) out.cmds.push_back(part);
    }
    first += count;
  }
  return true;
}

void DrawCut::restore(ImDrawData& data) {
  if (!swapped_) return;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    data.CmdLists[n]->CmdBuffer.swap(lists_[n].cmds);
    data.CmdLists[n]->IdxBuffer.swap(lists_[n].idx);
  }
  swapped_ = false;
}

}  // namespace plenvor::panels::harness
