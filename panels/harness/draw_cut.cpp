#include "harness/draw_cut.h"

#include <algorithm>

namespace plenvor::panels::harness {
namespace {

// A clip rectangle in points whose scissor is exactly `r`, when floats allow it at this scale.
bool clip_for(const PixelRect& r, const ImDrawData& data, int fb_height, ImVec4& clip) {
  const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
  clip = ImVec4(static_cast<float>(r.x0) / scale.x + off.x, static_cast<float>(r.y0) / scale.y + off.y,
                static_cast<float>(r.x1) / scale.x + off.x, static_cast<float>(r.y1) / scale.y + off.y);
  return scissor_of(clip, data, fb_height) == r;
}

bool contains(const PixelRect& outer, const PixelRect& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

double cross(const ImVec2& o, const ImVec2& a, const ImVec2& b) {
  return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
         (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}

// +1 or -1 for a polygon going round counter-clockwise or clockwise as its area says, 0 for none.
int orientation(std::span<const ImVec2> p) {
  double area = 0;
  for (size_t i = 1; i + 1 < p.size(); ++i) area += cross(p[0], p[i], p[i + 1]);
  return (area > 0) - (area < 0);
}

// Whether the point lies on the inner side (or on the line) of every edge of `p`, going round
// `sign`. Such points make the polygon's kernel, which the triangles of a fan of its corners cover.
bool holds(std::span<const ImVec2> p, int sign, const ImVec2& q) {
  for (size_t i = 0; i < p.size(); ++i)
    if (sign * cross(p[i], p[(i + 1) % p.size()], q) < 0) return false;
  return true;
}

}  // namespace

bool DrawCut::cut(ImDrawData& data, std::span<const PixelRect> rects, std::span<const PixelRect> bounds,
                  int fb_height, std::optional<WhitePixel> white) {
  if (lists_.size() < static_cast<size_t>(data.CmdListsCount)) lists_.resize(data.CmdListsCount);
  find_covers(data, rects, bounds, fb_height, white);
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

// Finds, for each rectangle, the last fan of opaque plain colour that covers it whole.
void DrawCut::find_covers(const ImDrawData& data, std::span<const PixelRect> rects,
                          std::span<const PixelRect> bounds, int fb_height, std::optional<WhitePixel> white) {
  hidden_.assign(rects.size(), 0);
  covered_.assign(rects.size(), 0);
  if (!white || rects.empty()) return;
  // Most fans are far smaller than any rectangle: their size alone rules them out.
  int min_w = rects[0].x1 - rects[0].x0, min_h = rects[0].y1 - rects[0].y0;
  for (const PixelRect& r : rects) min_w = std::min(min_w, r.x1 - r.x0), min_h = std::min(min_h, r.y1 - r.y0);
  const auto large = [&](const PixelRect& b) { return b.x1 - b.x0 >= min_w && b.y1 - b.y0 >= min_h; };
  size_t g = 0;  // the triangle's place among the frame's
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback || cmd.TextureId != white->texture) {
        g += cmd.ElemCount / 3;
        continue;
      }
      const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
      Fan fan;
      for (unsigned t = 0; t + 2 < cmd.ElemCount && g < bounds.size(); t += 3, ++g) {
        if (fan.cmd && idx[t] == idx[fan.from] && idx[t + 1] == idx[fan.to - 1]) {
          fan.to = t + 3;
          fan.box = join(fan.box, bounds[g]);
          continue;
        }
        if (fan.cmd && large(fan.box)) close_fan(fan, data, rects, fb_height, *white);
        fan = {&list, &cmd, t, t + 3, g, bounds[g]};
      }
      if (fan.cmd && large(fan.box)) close_fan(fan, data, rects, fb_height, *white);
    }
  }
}

void DrawCut::close_fan(const Fan& fan, const ImDrawData& data, std::span<const PixelRect> rects, int fb_height,
                        WhitePixel white) {
  bool some = false;
  for (const PixelRect& r : rects) some = some || contains(fan.box, r);
  if (!some) return;
  const ImDrawIdx* idx = fan.list->IdxBuffer.Data + fan.cmd->IdxOffset;
  const ImDrawVert* vtx = fan.list->VtxBuffer.Data + fan.cmd->VtxOffset;
  const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
  // The fan's corners: the shared one, the first triangle's second, then each triangle's third.
  // Only its opaque plain triangles count: a fill's edge may follow on as if it continued the fan.
  const auto plain = [&](const ImDrawVert& v) {
    return v.uv.x == white.uv.x && v.uv.y == white.uv.y && (v.col & IM_COL32_A_MASK) == IM_COL32_A_MASK;
  };
  const auto at = [&](unsigned e) {
    const ImVec2 p = vtx[idx[e]].pos;
    return ImVec2((p.x - off.x) * scale.x, (p.y - off.y) * scale.y);
  };
  polygon_.clear();
  for (unsigned t = fan.from; t < fan.to; t += 3) {
    if (!plain(vtx[idx[t]]) || !plain(vtx[idx[t + 1]]) || !plain(vtx[idx[t + 2]])) break;
    if (t == fan.from) polygon_.push_back(at(t)), polygon_.push_back(at(t + 1));
    polygon_.push_back(at(t + 2));
  }
  const int sign = orientation(polygon_);
  if (!sign) return;
  const PixelRect scissor = scissor_of(fan.cmd->ClipRect, data, fb_height);
  for (size_t k = 0; k < rects.size(); ++k) {
    const PixelRect& r = rects[k];
    if (!contains(fan.box, r) || !contains(scissor, r)) continue;
    const float x0 = static_cast<float>(r.x0), y0 = static_cast<float>(r.y0);
    const float x1 = static_cast<float>(r.x1), y1 = static_cast<float>(r.y1);
    if (holds(polygon_, sign, {x0, y0}) && holds(polygon_, sign, {x1, y0}) && holds(polygon_, sign, {x1, y1}) &&
        holds(polygon_, sign, {x0, y1}))
      hidden_[k] = fan.first, covered_[k] = 1;
  }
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
    for (size_t k = 0; k < rects.size(); ++k) {
      // Triangles before the rectangle's covering fill are hidden there.
      const size_t from = hidden_[k] > first ? hidden_[k] - first : 0;
      if (from >= count || !overlap(scissor, rects[k])) continue;
      const PixelRect r = intersect(scissor, rects[k]);
      ImDrawCmd part = cmd;
      if (!clip_for(r, data, fb_height, part.ClipRect)) return false;
      part.IdxOffset = static_cast<unsigned>(out.idx.Size);
      const PixelRect* b = bounds.data() + first;
      for (size_t t = from; t < count; ++t) {
        if (!overlap(b[t], r)) continue;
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
