/*
 * Paints the flame logo from a texture, or builds it from curves and circles when there is no GUI
 * context or no texture. The vector form scales its geometry by the rectangle's shorter side, so
 * the logo stays round and centred in an oblong space. Curves are flattened into points in unit
 * space, then placed on the screen, and each line is laid down as two glows under a bright core.
 */
#include "kavra/mark.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "kavra/kit.h"
#include "marks/png_mark.h"
#include "ui/context.h"

namespace plenvor::panels::kavra {

namespace kavra_mark {

namespace {

// Premultiplied bytes of the glow colour at alphas 40, 89 and 45, and the opaque line colour.
constexpr Rgba GLOW_40{0x28, 0x11, 0x07, 0x28};
constexpr Rgba GLOW_89{0x59, 0x26, 0x0F, 0x59};
constexpr Rgba GLOW_45{0x2D, 0x13, 0x07, 0x2D};
constexpr Rgba LINE = theme::rgb(0xFF, 0xA7, 0x7E);
// The sine and cosine of 45 degrees, for points on the diagonals.
constexpr float DIAG = 0.7071f;

struct P {
  float x, y;
};
// A cubic Bezier piece without its start, which is the end of the piece before, or the outline's
// start for the first one.
struct Segment {
  P c1, c2, end;
};
// Negative y is up, so the tip is at (0.06, -1.00); the last piece returns to the start at the
// base.
constexpr Segment OUTER[] = {
    {{-0.30f, 0.00f}, {-0.40f, -0.16f}, {-0.38f, -0.34f}},
    {{-0.36f, -0.52f}, {-0.20f, -0.62f}, {-0.16f, -0.78f}},
    {{-0.04f, -0.70f}, {0.02f, -0.62f}, {0.00f, -0.54f}},
    {{0.10f, -0.66f}, {0.16f, -0.86f}, {0.06f, -1.00f}},
    {{0.34f, -0.84f}, {0.42f, -0.56f}, {0.40f, -0.36f}},
    {{0.38f, -0.12f}, {0.24f, 0.00f}, {0.00f, 0.00f}},
};
constexpr Segment DROP[] = {
    {{-0.14f, -0.10f}, {-0.16f, -0.24f}, {-0.10f, -0.34f}},
    {{-0.05f, -0.42f}, {0.02f, -0.46f}, {0.03f, -0.52f}},
    {{0.12f, -0.42f}, {0.16f, -0.30f}, {0.13f, -0.20f}},
    {{0.10f, -0.12f}, {0.06f, -0.10f}, {0.00f, -0.10f}},
};

// Each piece adds ten points, and i starts at 1 because its first point is already in the list;
// six pieces make 61 points, with no joint doubled.
std::vector<ImVec2> outline(P start, std::span<const Segment> segments) {
  std::vector<ImVec2> pts{ImVec2(start.x, start.y)};
  P p0 = start;
  for (const Segment& s : segments) {
    for (int i = 1; i <= 10; ++i) {
      const float t = static_cast<float>(i) / 10, u = 1 - t;
      // The cubic Bernstein weights, which sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and
      // 0.125.
      const float b0 = u * u * u, b1 = 3 * t * u * u, b2 = 3 * t * t * u, b3 = t * t * t;
      pts.emplace_back(b0 * p0.x + b1 * s.c1.x + b2 * s.c2.x + b3 * s.end.x,
                       b0 * p0.y + b1 * s.c1.y + b2 * s.c2.y + b3 * s.end.y);
    }
    p0 = s.end;
  }
  return pts;
}

void path(ImDrawList* p, std::span<const ImVec2> pts, bool closed, Rgba c, float w) {
  p->AddPolyline(pts.data(), static_cast<int>(pts.size()), theme::to_im(c), closed ? ImDrawFlags_Closed : 0,
                 w);
}

// The core keeps a radius of at least 0.6 so that it doesn't vanish in small logos, while the halo
// simply scales.
void dot(ImDrawList* p, ImVec2 at, float size) {
  p->AddCircleFilled(at, 2.2f * size, theme::to_im(GLOW_45));
  p->AddCircleFilled(at, std::max(size, 0.6f), theme::to_im(LINE));
}

}  // namespace

std::vector<ImVec2> circle_pts(ImVec2 c, float radius, int n) {
  std::vector<ImVec2> pts;
  // A negative n cast to size_t would ask for a huge reserve; clamped to 0, it yields an empty
  // list.
  pts.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
    pts.emplace_back(c.x + radius * std::cos(a), c.y + radius * std::sin(a));
  }
  return pts;
}

FlamePaths flame_paths() { return {outline({0, 0}, OUTER), outline({0, -0.10f}, DROP)}; }

// A shorter side of 100 gives 50 circle points and widths of 0.8 and 1.1; below 48 the count stays
// at 24.
MarkSizes mark_sizes(const ImRect& rect) {
  const float s = std::min(rect.GetWidth(), rect.GetHeight());
  return {s, std::clamp(static_cast<int>(s / 2), 24, 96), std::max(0.008f * s, 0.8f),
          std::max(0.011f * s, 1.0f)};
}

// Widest and faintest first, so the core ends on top: a width of 1 is drawn at 3.2, 1.8 and 1.
void stroke(ImDrawList* p, std::span<const ImVec2> pts, bool closed, float w) {
  if (w <= 0) return;
  path(p, pts, closed, GLOW_40, 3.2f * w);
  path(p, pts, closed, GLOW_89, 1.8f * w);
  path(p, pts, closed, LINE, w);
}

void vector(ImDrawList* p, const ImRect& rect) {
  const MarkSizes m = mark_sizes(rect);
  const float s = m.s;
  // The inner circle, pointer and dots share a centre slightly below that of the outer ring.
  const ImVec2 c = rect.GetCenter(), ci(c.x, c.y + 0.015f * s);
  stroke(p, circle_pts(c, 0.455f * s, m.n), true, m.wa);
  stroke(p, circle_pts(ci, 0.255f * s, m.n), true, m.wb);
  // The pointer aims at the upper left and stops just inside the inner circle, at 0.24735 s
  // against 0.255 s.
  const std::array<ImVec2, 2> pointer{ImVec2(ci.x - 0.1683f * s * DIAG, ci.y - 0.1683f * s * DIAG),
                                      ImVec2(ci.x - 0.24735f * s * DIAG, ci.y - 0.24735f * s * DIAG)};
  stroke(p, pointer, false, 1.15f * m.wb);
  // Clockwise from lower left to lower right in steps of 45 degrees, with the bottom left out; the
  // two ends get the larger dots.
  constexpr P DOTS[] = {{-DIAG, DIAG}, {-1, 0}, {-DIAG, -DIAG}, {0, -1}, {DIAG, -DIAG}, {1, 0}, {DIAG, DIAG}};
  for (size_t i = 0; i < std::size(DOTS); ++i) {
    const bool large = i == 0 || i + 1 == std::size(DOTS);
    dot(p, ImVec2(ci.x + 0.33f * s * DOTS[i].x, ci.y + 0.33f * s * DOTS[i].y),
        (large ? 0.011f : 0.0088f) * s);
  }
  FlamePaths f = flame_paths();
  const auto place = [&](std::vector<ImVec2>& pts) {
    // At s = 100 the flame's base lies 14.19 points below the centre and its tip 12.81 above.
    for (ImVec2& q : pts) q = ImVec2(c.x + (0.27f * q.x + 0.004f) * s, c.y + (0.27f * q.y + 0.1419f) * s);
  };
  place(f.outer);
  place(f.drop);
  // Both outlines end on their starting point, so they are stroked as open lines.
  stroke(p, f.outer, false, m.wb);
  stroke(p, f.drop, false, 0.8f * m.wb);
}

void paint(ImDrawList* painter, const ImRect& rect) {
  ui::Context* cx = ui::Context::current();
  if (const auto texture = cx ? marks::texture_once(*cx, "kavra-mark", png_bytes()) : std::nullopt)
    painter->AddImage(*texture, rect.Min, rect.Max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
  else
    vector(painter, rect);
}

}  // namespace kavra_mark

void mark(ImDrawList* painter, const ImRect& rect) { kavra_mark::paint(painter, rect); }

}  // namespace plenvor::panels::kavra
