/*
 * Draws small vector pictures, chosen by a numeric code, into an ImGui draw list. draw sends two
 * special codes to separate mark painters; for the rest it builds a G from the rectangle's centre,
 * a clamped scale and the colour, and picture picks the shape by code. Shapes are written as
 * constants in small units around the centre, with negative y upwards, and the G helpers turn them
 * into painter points with one shared stroke rule. The one piece of changeable state is the synth
 * mark painter, which must be set before its code draws anything.
 */
#include "icons/icons.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "vorl_mark/vorl_mark.h"

namespace plenvor::panels::icons {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// While this is null, draw skips the synth mark. It is read without a lock, so set it on the
// thread that draws.
MarkPainter g_synth_mark = nullptr;

using V = ImVec2;

// Outer and inner points of the five-pointed star, first one straight up.
const std::array<V, 10> STAR{
    V(0, -6),   V(1.7046f, -1.8461f), V(6.1819f, -1.5086f), V(2.7581f, 1.3961f),   V(3.8206f, 5.7586f),
    V(0, 3.4f), V(-3.8206f, 5.7586f), V(-2.7581f, 1.3961f), V(-6.1819f, -1.5086f), V(-1.7046f, -1.8461f)};

// Corner radii are rounded to whole pixels, so a small one can vanish: 0.5 units at scale 0.75 is
// 0.375 and becomes 0, while at scale 1.5 it is 0.75 and becomes 1.
float corner(float r, float scale) { return std::min(std::round(r * scale), 255.0f); }

// Calls f for 0 to n inclusive, so n counts segments and the result has n + 1 points; 12 gives 13,
// with both ends of the curve included.
template <class F>
std::vector<V> sampled(int n, F f) {
  std::vector<V> pts;
  pts.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) pts.push_back(f(i));
  return pts;
}

// Codes 13 and 28 share this. The ring reaches about 1.84 on the diagonal (-1.2 + 4.3 * 0.707), so
// the handle starting at 2 meets its edge.
void magnifier(const G& g) {
  g.ring(-1.2f, -1.2f, 4.3f);
  g.line({V(2, 2), V(6, 6)});
}

void folder(const G& g) {
  g.closed({V(-6.5f, -4.5f), V(-2, -4.5f), V(-0.5f, -2.5f), V(6.5f, -2.5f), V(6.5f, 5), V(-6.5f, 5)});
}

// Each filled key is 2.4 wide and centred on a dividing line: -3.4 to -1 around -2.2. Moving a
// divider means moving its key too.
void piano(const G& g) {
  g.rect(-6.5f, -5, 6.5f, 5, 1);
  g.line({V(-2.2f, -5), V(-2.2f, 5)});
  g.line({V(2.2f, -5), V(2.2f, 5)});
  g.rect_fill(-3.4f, -5, -1, 0.5f, 0);
  g.rect_fill(1, -5, 3.4f, 0.5f, 0);
}

void step_grid(const G& g) {
  constexpr float xs[4][2] = {{-6.2f, -3.8f}, {-2.8f, -0.4f}, {0.6f, 3.0f}, {4.0f, 6.4f}};
  constexpr float ys[3][2] = {{-5, -2.4f}, {-1.4f, 1.2f}, {2.2f, 4.8f}};
  constexpr bool lit[3][4] = {
      {true, false, false, true}, {false, true, false, false}, {true, false, true, true}};
  // Unlit cells darken the colour channels to 35 percent and keep the alpha, so 200 becomes 70 and
  // the cell stays as opaque as a lit one.
  const auto dim = [](uint8_t v) { return static_cast<uint8_t>(std::lround(v * 0.35f)); };
  const theme::Rgba unlit{dim(g.colour.r), dim(g.colour.g), dim(g.colour.b), g.colour.a};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) {
      const V a = g.at(xs[col][0], ys[row][0]), b = g.at(xs[col][1], ys[row][1]);
      if (lit[row][col])
        g.painter->AddRectFilled(a, b, theme::to_im(g.colour), corner(0.5f, g.scale));
      else
        g.painter->AddRectFilled(a, b, theme::to_im(unlit), 1.0f);
    }
}

// A four-pointed star is not convex, so each is built from two crossed diamonds that are convex on
// their own. The large star is centred on (-1.5, 0.5), the small one on (4.5, -4.5), both with
// diamonds whose half-width is 0.28 times the half-length.
void sparkle(const G& g) {
  g.fill({V(-1.5f, -5), V(0.04f, 0.5f), V(-1.5f, 6), V(-3.04f, 0.5f)});
  g.fill({V(-7, 0.5f), V(-1.5f, -1.04f), V(4, 0.5f), V(-1.5f, 2.04f)});
  g.fill({V(4.5f, -7.1f), V(5.228f, -4.5f), V(4.5f, -1.9f), V(3.772f, -4.5f)});
  g.fill({V(1.9f, -4.5f), V(4.5f, -5.228f), V(7.1f, -4.5f), V(4.5f, -3.772f)});
}

void tray(const G& g) { g.line({V(-6, 1), V(-6, 6), V(6, 6), V(6, 1)}); }

// Codes 0 to 27.
void picture_below_28(const G& g, uint8_t code) {
  switch (code) {
    case 0: g.fill({V(-4, -5.5f), V(5.5f, 0), V(-4, 5.5f)}); break;
    case 1: g.rect_fill(-4.5f, -4.5f, 4.5f, 4.5f, 1); break;
    case 2: g.dot(0, 0, 5); break;
    case 3:
      g.rect_fill(-5.5f, -5, -3.5f, 5, 0);
      g.fill({V(5, -5), V(-3, 0), V(5, 5)});
      break;
    case 4:
      // The sweep is 4.7124, three quarters of a turn; the open quarter at the upper right holds
      // the arrowhead.
      g.arc(0, 0, 5, -0.4712f, 4.2412f);
      g.fill({V(1.2f, -7.6f), V(5.4f, -4.6f), V(0.6f, -2.6f)});
      break;
    case 5:
      g.closed({V(-2.5f, -6), V(2.5f, -6), V(5.5f, 6), V(-5.5f, 6)});
      g.line({V(0, 4), V(4.5f, -5)});
      break;
    case 6:
      // The arc starts at its top, (0.5, 1.5 - 4.5) = (0.5, -3), which is where the shaft begins;
      // a change to the centre or radius has to move the shaft and head as well.
      g.arc(0.5f, 1.5f, 4.5f, -PI / 2, 1.8850f);
      g.line({V(0.5f, -3), V(-5, -3)});
      g.fill({V(-6.5f, -3), V(-2.5f, -6.2f), V(-2.5f, 0.2f)});
      break;
    case 7:
      g.arc(-0.5f, 1.5f, 4.5f, 3 * PI / 2, 1.2566f);
      g.line({V(-0.5f, -3), V(5, -3)});
      g.fill({V(6.5f, -3), V(2.5f, -6.2f), V(2.5f, 0.2f)});
      break;
    case 8:
      // The pointer has a notch at (0.2, 1.4), so it is cut from tip to notch into two triangles.
      g.fill({V(-3.5f, -6.5f), V(4.5f, 1), V(0.2f, 1.4f)});
      g.fill({V(-3.5f, -6.5f), V(0.2f, 1.4f), V(-3.2f, 4.2f)});
      g.line({V(0, 1.5f), V(2.4f, 6.5f)});
      break;
    case 9:
      g.line({V(-5.5f, -6), V(-5.5f, 6)});
      g.line({V(5.5f, -6), V(5.5f, 6)});
      g.rect_fill(-3.5f, -3, 3.5f, 3, 0.5f);
      break;
    case 10:
      g.line({V(0, -7), V(0, 7)});
      g.fill({V(-6.5f, -3.5f), V(-2, 0), V(-6.5f, 3.5f)});
      g.fill({V(6.5f, -3.5f), V(2, 0), V(6.5f, 3.5f)});
      break;
    case 11:
      g.closed({V(-6, 6), V(-5, 2.5f), V(3, -5.5f), V(5.5f, -3), V(-2.5f, 5)});
      g.line({V(1.2f, -3.7f), V(3.7f, -1.2f)});
      break;
    case 12:
      g.circle(5.5f);
      g.line({V(-3.9f, 3.9f), V(3.9f, -3.9f)});
      break;
    case 13:
      magnifier(g);
      g.line({V(-3.2f, -1.2f), V(0.8f, -1.2f)});
      g.line({V(-1.2f, -3.2f), V(-1.2f, 0.8f)});
      break;
    case 14:
      // Here y is a half-height, not a position: (-6, 1.5) gives a bar from -1.5 to 1.5 at x -6.
      for (const V xh : {V(-6, 1.5f), V(-3.6f, 4), V(-1.2f, 6.5f), V(1.2f, 3), V(3.6f, 5), V(6, 2)})
        g.line({V(xh.x, -xh.y), V(xh.x, xh.y)});
      break;
    case 15: piano(g); break;
    case 16:
      g.rect(-6, -1.5f, 6, 5.5f, 1.5f);
      g.line({V(-6, 1), V(6, 1)});
      g.line({V(-5.5f, -6.5f), V(-1, -2)});
      g.line({V(5.5f, -6.5f), V(1, -2)});
      break;
    case 17:
      g.line({V(-6, -4.5f), V(-2, -4.5f), V(1, 0), V(6.5f, 0)});
      g.line({V(-6, 4.5f), V(-2, 4.5f), V(1, 0)});
      g.line({V(-6, 0), V(1, 0)});
      g.fill({V(4.5f, -2.6f), V(7.5f, 0), V(4.5f, 2.6f)});
      break;
    case 18: {
      g.rect(-6.5f, -5, 6.5f, 5, 1.5f);
      // One full sine period over x -4.5 to 4.5; the minus sign makes it go up first, reaching y
      // -2.6 at i = 3.
      const auto pts = sampled(12, [](int i) {
        return V(0.75f * static_cast<float>(i) - 4.5f,
                 -2.6f * std::sin(2 * PI * static_cast<float>(i) / 12));
      });
      g.path(pts.data(), pts.size());
      break;
    }
    case 19:
      g.circle(5.5f);
      g.line({V(0, 0), V(3.2f, -3.2f)});
      g.dot(0, 0, 1.2f);
      break;
    case 20:
      g.rect(-7, -2.5f, -3, 2.5f, 1);
      g.rect(-2, -2.5f, 2, 2.5f, 1);
      g.rect(3, -2.5f, 7, 2.5f, 1);
      break;
    case 21: step_grid(g); break;
    case 22: {
      // A level line at y 1 with two bell curves added: a peak near t 0.3 up to about y -3.5 and a
      // dip at t 0.75 (i = 12, x 3.25) down to about y 4.5.
      const auto pts = sampled(16, [](int i) {
        const float t = static_cast<float>(i) / 16;
        return V(13 * t - 6.5f, 1 - 4.5f * std::exp(-40 * (t - 0.3f) * (t - 0.3f)) +
                                    3.5f * std::exp(-50 * (t - 0.75f) * (t - 0.75f)));
      });
      g.path(pts.data(), pts.size());
      g.line({V(-6.5f, 6), V(6.5f, 6)});
      break;
    }
    case 23:
      g.line({V(-6, 6), V(0, 0), V(6, -2.5f)});
      g.line({V(-6, -6), V(-6, 6), V(6, 6)});
      break;
    case 24:
      g.arc(-5, 0, 3, -1.2566f, 1.2566f);
      g.arc(-5, 0, 7, -1.1310f, 1.1310f);
      g.arc(-5, 0, 11, -0.9425f, 0.9425f);
      break;
    case 25: folder(g); break;
    case 26:
      g.closed({V(-6, -6), V(3.5f, -6), V(6, -3.5f), V(6, 6), V(-6, 6)});
      g.rect(-3, 0.5f, 3, 6, 0);
      g.line({V(-3, -6), V(-3, -2.5f), V(2, -2.5f), V(2, -6)});
      break;
    case 27:
      tray(g);
      g.line({V(0, 2), V(0, -6)});
      g.line({V(-3.5f, -2.8f), V(0, -6.3f), V(3.5f, -2.8f)});
      break;
    default: break;
  }
}

// Codes 28 and up.
void picture_from_28(const G& g, uint8_t code) {
  switch (code) {
    case 28: magnifier(g); break;
    case 29: {
      std::vector<V> pts;
      for (const V p : STAR) pts.push_back(g.at(p.x, p.y));
      g.painter->AddPolyline(pts.data(), static_cast<int>(pts.size()), theme::to_im(g.colour),
                             ImDrawFlags_Closed, g.stroke());
      break;
    }
    case 30:
      // The star is concave, so it is filled as ten triangles around (0, 0.5); the remainder joins
      // the last point, 9, back to 0.
      for (size_t i = 0; i < STAR.size(); ++i) g.fill({V(0, 0.5f), STAR[i], STAR[(i + 1) % STAR.size()]});
      break;
    case 31:
      g.line({V(-5, 0), V(5, 0)});
      g.line({V(0, -5), V(0, 5)});
      break;
    case 32:
      g.line({V(-4, -4), V(4, 4)});
      g.line({V(-4, 4), V(4, -4)});
      break;
    case 33: g.line({V(-2, -4.5f), V(2.5f, 0), V(-2, 4.5f)}); break;
    case 34:
      g.rect(-2.5f, -6.5f, 2.5f, 1.5f, 2.5f);
      g.arc(0, 0, 5, 0.1f, PI - 0.1f);
      g.line({V(0, 5), V(0, 7)});
      break;
    case 35:
      g.fill({V(-6.5f, -2.2f), V(-3.5f, -2.2f), V(-3.5f, 2.2f), V(-6.5f, 2.2f)});
      g.fill({V(-3.5f, -2.2f), V(0.5f, -5.5f), V(0.5f, 5.5f), V(-3.5f, 2.2f)});
      g.arc(0.5f, 0, 3, -0.9425f, 0.9425f);
      g.arc(0.5f, 0, 6, -0.9425f, 0.9425f);
      break;
    case 36: step_grid(g); break;
    case 37:
      g.rect(-7, -4.5f, 7, 4.5f, 1.5f);
      for (const float x : {-4.0f, -1.3f, 1.3f, 4.0f}) g.dot(x, -1.5f, 0.75f);
      g.line({V(-3.5f, 1.8f), V(3.5f, 1.8f)});
      break;
    case 38:
      g.rect(-2.5f, -2.5f, 2.5f, 2.5f, 0);
      for (const V c : {V(-4.4f, -4.4f), V(4.4f, -4.4f), V(-4.4f, 4.4f), V(4.4f, 4.4f)})
        g.ring(c.x, c.y, 1.9f);
      break;
    case 39:
      g.circle(6.5f);
      g.arc(0, -1.6f, 2.2f, -PI, 1.0996f);
      g.line({V(0.75f, 0.3f), V(0, 1.2f), V(0, 2)});
      g.dot(0, 4, 0.9f);
      break;
    case 40:
    case 49: sparkle(g); break;
    case 41:
      for (const float x : {-4.5f, 0.0f, 4.5f}) g.line({V(x, -6), V(x, 6)});
      g.rect_fill(-6.3f, -3.2f, -2.7f, -0.8f, 0.5f);
      g.rect_fill(-1.8f, 1.3f, 1.8f, 3.7f, 0.5f);
      g.rect_fill(2.7f, -4.7f, 6.3f, -2.3f, 0.5f);
      break;
    case 42: {
      // One turn around a drop: the width factor grows from 0.62 at the top (c = 1) to 1 at the
      // bottom (c = -1), which narrows the upper end. Sample 24 lands on sample 0, so the open
      // path closes itself.
      const auto drop = sampled(24, [](int i) {
        const float th = 2 * PI * static_cast<float>(i) / 24, c = std::cos(th);
        return V(5.6f * std::sin(th) * (0.62f + 0.19f * (1 - c)), 0.6f * (1 - std::abs(c)) - 6.4f * c);
      });
      g.path(drop.data(), drop.size());
      const auto wave = sampled(14, [](int i) {
        const float u = static_cast<float>(i) / 14;
        return V(7.2f * u - 3.6f, -1 - 2.4f * (1 - 0.6f * u) * std::sin(2 * PI * u));
      });
      g.path(wave.data(), wave.size());
      break;
    }
    case 43:
      g.circle(6.5f);
      g.line({V(1.3f, -5), V(-2.2f, 0.4f), V(0.4f, 0.4f), V(-1.3f, 5)});
      g.dot(2.6f, -0.8f, 0.8f);
      g.dot(1.6f, 2.6f, 0.7f);
      break;
    case 45: {
      g.arc(3, -4.2f, 2.4f, -0.4712f, 2.9845f);
      const auto upper = sampled(12, [](int i) {
        const float t = static_cast<float>(i) / 12;
        return V(13 * t - 6.5f, 0.5f + 1.1f * std::sin(-2.4f * PI * t));
      });
      const auto lower = sampled(12, [](int i) {
        const float t = static_cast<float>(i) / 12;
        return V(13 * t - 6.5f, 4 + 1.1f * std::sin(-PI * (2.4f * t + 0.7f)));
      });
      g.path(upper.data(), upper.size());
      g.path(lower.data(), lower.size());
      break;
    }
    case 46: {
      const auto wave = sampled(14, [](int i) {
        const float u = static_cast<float>(i) / 14;
        return V(12 * u - 6, 3.2f + 1.8f * std::sin(2.5f * PI * u));
      });
      g.path(wave.data(), wave.size());
      // The y values are the wave above worked out at these x positions: x 0 is u 0.5, and 3.2 +
      // 1.8 * sin(1.25 * PI) is 1.9272. If the wave changes, these must be worked out again.
      for (const V b : {V(-4.2f, 4.8630f), V(0, 1.9272f), V(4.2f, 3.8888f)}) {
        g.dot(b.x, b.y, 1.3f);
        g.dot(b.x, b.y - 3.6f, 0.9f);
        g.dot(b.x, b.y - 6.6f, 0.9f);
      }
      break;
    }
    case 48: piano(g); break;
    case 50:
      folder(g);
      g.line({V(-3.5f, 1.5f), V(-1.5f, -0.5f), V(0.5f, 2.5f), V(2, 0.5f), V(3.5f, 1.5f)});
      break;
    case 51:
      tray(g);
      g.line({V(0, -6.5f), V(0, 2)});
      g.line({V(-3.5f, -1.3f), V(0, 2.2f), V(3.5f, -1.3f)});
      break;
    case 52:
      g.rect(-4, -2.5f, 4, 3, 1.5f);
      g.line({V(-2, -2.5f), V(-2, -6.5f)});
      g.line({V(2, -2.5f), V(2, -6.5f)});
      g.line({V(0, 3), V(0, 7)});
      break;
    case 53:
      g.rect(-6, -5, 6, 5, 1.5f);
      g.line({V(-6, -1.8f), V(6, -1.8f)});
      g.dot(-3.8f, -3.4f, 0.7f);
      break;
    case 54:
      g.line({V(-5.5f, -1.5f), V(-5.5f, -5.5f), V(-1.5f, -5.5f)});
      g.line({V(5.5f, 1.5f), V(5.5f, 5.5f), V(1.5f, 5.5f)});
      g.line({V(-5.5f, -5.5f), V(-1, -1)});
      g.line({V(5.5f, 5.5f), V(1, 1)});
      break;
    case 55:
      g.line({V(-5, -2.5f), V(0, 2.5f), V(5, -2.5f)});
      g.line({V(-5, 5.5f), V(5, 5.5f)});
      break;
    default: break;
  }
}

// A new case must sit in the function its code is sent to; in the other one it would not be
// reached. A code without a case draws nothing.
void picture(const G& g, uint8_t code) {
  if (code < 28)
    picture_below_28(g, code);
  else
    picture_from_28(g, code);
}

}  // namespace

// At scale 1 lines are 1.5 pixels wide; the limits act near the ends of the scale range, where
// 0.75 gives 1.125, raised to 1.2, and 1.5 gives 2.25, lowered to 2.2.
float G::stroke() const { return std::clamp(1.5f * scale, 1.2f, 2.2f); }

void G::path(const ImVec2* units, size_t n) const {
  std::vector<V> pts;
  pts.reserve(n);
  for (size_t i = 0; i < n; ++i) pts.push_back(at(units[i].x, units[i].y));
  painter->AddPolyline(pts.data(), static_cast<int>(pts.size()), theme::to_im(colour), ImDrawFlags_None,
                       stroke());
}

void G::line(std::initializer_list<ImVec2> units) const { path(units.begin(), units.size()); }

void G::closed(std::initializer_list<ImVec2> units) const {
  std::vector<V> pts;
  for (const V u : units) pts.push_back(at(u.x, u.y));
  painter->AddPolyline(pts.data(), static_cast<int>(pts.size()), theme::to_im(colour), ImDrawFlags_Closed,
                       stroke());
}

// The points must outline a convex shape, as AddConvexPolyFilled requires; split a concave one
// into several calls.
void G::fill(std::initializer_list<ImVec2> units) const {
  std::vector<V> pts;
  for (const V u : units) pts.push_back(at(u.x, u.y));
  painter->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), theme::to_im(colour));
}

void G::rect(float x0, float y0, float x1, float y1, float r) const {
  painter->AddRect(at(x0, y0), at(x1, y1), theme::to_im(colour), corner(r, scale), 0, stroke());
}

void G::rect_fill(float x0, float y0, float x1, float y1, float r) const {
  painter->AddRectFilled(at(x0, y0), at(x1, y1), theme::to_im(colour), corner(r, scale));
}

void G::circle(float r) const { ring(0, 0, r); }

void G::ring(float x, float y, float r) const {
  painter->AddCircle(at(x, y), r * scale, theme::to_im(colour), 0, stroke());
}

void G::dot(float x, float y, float r) const {
  painter->AddCircleFilled(at(x, y), r * scale, theme::to_im(colour));
}

// Uses about four segments per radian and no fewer than three, whichever way the sweep runs; a
// sweep of 1.885 gives 7.54, so 8 segments and 9 points. The count ignores the radius.
std::vector<ImVec2> G::arc_points(float cx, float cy, float r, float a0, float a1) {
  const int n = std::max(static_cast<int>(std::ceil(4 * std::abs(a1 - a0))), 3);
  return sampled(n, [&](int i) {
    const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n);
    return V(cx + r * std::cos(a), cy + r * std::sin(a));
  });
}

void G::arc(float cx, float cy, float r, float a0, float a1) const {
  const auto pts = arc_points(cx, cy, r, a0, a1);
  path(pts.data(), pts.size());
}

// Twenty pixels on the shorter side is scale 1. A 12-pixel side would give 0.6 and is held at
// 0.75, so the picture stops shrinking with the rectangle; from 30 pixels up it stays at 1.5.
float scale_for(const ImRect& rect) {
  return std::clamp(std::min(rect.GetWidth(), rect.GetHeight()) / 20, 0.75f, 1.5f);
}

// The square is 2 pixels larger than the shorter side and shares the centre: 20 by 30 gives a half
// of 11, so 22 by 22.
ImRect mark_square(const ImRect& rect) {
  const float half = (std::min(rect.GetWidth(), rect.GetHeight()) + 2) / 2;
  const ImVec2 c = rect.GetCenter();
  return ImRect(c.x - half, c.y - half, c.x + half, c.y + half);
}

void set_synth_mark(MarkPainter painter) { g_synth_mark = painter; }

void draw(ImDrawList* painter, const ImRect& rect, uint8_t code, theme::Rgba colour) {
  if (code == SYNTH_MARK) {
    if (g_synth_mark) g_synth_mark(painter, mark_square(rect));
    return;
  }
  if (code == SAMPLED_MARK) {
    vorl_mark::paint(painter, mark_square(rect));
    return;
  }
  picture(G{painter, rect.GetCenter(), scale_for(rect), colour}, code);
}

}  // namespace plenvor::panels::icons
