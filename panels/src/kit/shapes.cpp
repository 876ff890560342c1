#include "kit/shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace plenvor::panels::kit {

namespace {

// Vertices alternate a[i], b[i]; each step adds (a[i-1], b[i-1], a[i]) and (b[i-1], b[i], a[i]).
void strip(ImDrawList* p, std::span<const ImVec2> a, std::span<const ImU32> ca, std::span<const ImVec2> b,
           std::span<const ImU32> cb) {
  const size_t n = a.size();
  const ImVec2 uv = p->_Data->TexUvWhitePixel;
  p->PrimReserve(static_cast<int>(6 * (n - 1)), static_cast<int>(2 * n));
  const auto base = static_cast<ImDrawIdx>(p->_VtxCurrentIdx);
  for (size_t i = 0; i < n; ++i) {
    p->PrimWriteVtx(a[i], uv, ca[i]);
    p->PrimWriteVtx(b[i], uv, cb[i]);
  }
  for (size_t i = 1; i < n; ++i) {
    const auto u0 = static_cast<ImDrawIdx>(base + 2 * (i - 1)), l0 = static_cast<ImDrawIdx>(u0 + 1);
    const auto u1 = static_cast<ImDrawIdx>(base + 2 * i), l1 = static_cast<ImDrawIdx>(u1 + 1);
    p->PrimWriteIdx(u0), p->PrimWriteIdx(l0), p->PrimWriteIdx(u1);
    p->PrimWriteIdx(l0), p->PrimWriteIdx(l1), p->PrimWriteIdx(u1);
  }
}

// n copies of c in `out`, its room grown by doubling: a picture that grows by a point a frame
// then reallocates rarely, where assign() alone would take exactly n each time.
void repeat_into(std::vector<ImU32>& out, size_t n, ImU32 c) {
  if (out.capacity() < n) out.reserve(std::max(n, 2 * out.capacity()));
  out.assign(n, c);
}

}  // namespace

void fill_between(ImDrawList* p, std::span<const ImVec2> upper, std::span<const ImVec2> lower,
                  theme::Rgba c) {
  if (upper.size() != lower.size() || upper.size() < 2) return;
  thread_local std::vector<ImU32> col;  // kept from call to call
  repeat_into(col, upper.size(), theme::to_im(c));
  strip(p, upper, col, lower, col);
}

void fill_grad(ImDrawList* p, std::span<const ImVec2> points, theme::Rgba line, theme::Rgba base,
               float base_y) {
  if (points.size() < 2) return;
  // Kept from call to call, so that graphs filled every frame do not allocate for them.
  thread_local std::vector<ImVec2> feet;
  thread_local std::vector<ImU32> top, bottom;
  feet.clear();
  for (const ImVec2& q : points) feet.emplace_back(q.x, base_y);
  repeat_into(top, points.size(), theme::to_im(line));
  repeat_into(bottom, points.size(), theme::to_im(base));
  strip(p, points, top, feet, bottom);
}

void dashed(ImDrawList* p, std::span<const ImVec2> points, float stroke, theme::Rgba colour, float dash,
            float gap) {
  if (points.size() < 2 || !(dash > 0) || !(gap >= 0)) return;
  const ImU32 c = theme::to_im(colour);
  bool on = true;
  float left = dash;  // length remaining in the current dash or gap
  for (size_t i = 1; i < points.size(); ++i) {
    const ImVec2 a = points[i - 1], b = points[i];
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    float at = 0;
    while (at < len) {
      const float step = std::min(left, len - at);
      if (on && step > 0) {
        const float t0 = at / len, t1 = (at + step) / len;
        p->AddLine(ImVec2(a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0),
                   ImVec2(a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1), c, stroke);
      }
      at += step;
      left -= step;
      if (left <= 0) {
        on = !on;
        left = on ? dash : gap;
        if (left <= 0) on = true, left = dash;  // no gap: one dash after another
      }
    }
  }
}

void ic_x(ImDrawList* p, const ImRect& r, theme::Rgba colour) {
  const ImVec2 c = r.GetCenter();
  const ImU32 col = theme::to_im(colour);
  p->AddLine(ImVec2(c.x - 3.5f, c.y - 3.5f), ImVec2(c.x + 3.5f, c.y + 3.5f), col, 1.4f);
  p->AddLine(ImVec2(c.x - 3.5f, c.y + 3.5f), ImVec2(c.x + 3.5f, c.y - 3.5f), col, 1.4f);
}

}  // namespace plenvor::panels::kit
