/*
 * Paints a rotary knob in layers on a draw list: the track, the value arc, then the body and its
 * pointer. knob_geometry turns the size into widths and radii, knob_angle turns positions into
 * angles, and arc_pts lays out the points that are stroked as polylines. Later layers cover
 * earlier ones, so the order of the drawing calls matters.
 */
#include "kit/knob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kit/shapes.h"

namespace plenvor::panels::kit {

namespace {

using theme::rgb;
using theme::Rgba;
using theme::to_im;
constexpr float PI = std::numbers::pi_v<float>;

ImVec2 polar(ImVec2 c, float r, float a) { return ImVec2(c.x + r * std::cos(a), c.y + r * std::sin(a)); }

void stroke(ImDrawList* p, const std::vector<ImVec2>& pts, Rgba c, float w) {
  kit::stroke(p, pts.data(), static_cast<int>(pts.size()), to_im(c), ImDrawFlags_None, w);
}

}  // namespace

void arc_pts(std::vector<ImVec2>& pts, ImVec2 centre, float radius, float from, float to, unsigned n) {
  pts.clear();
  for (unsigned i = 0; i <= n; ++i) {
    // With n at 0 there is nothing to divide by, so the single point stands at `from`.
    const float a = n == 0 ? from : from + (to - from) * static_cast<float>(i) / static_cast<float>(n);
    pts.push_back(polar(centre, radius, a));
  }
}

std::vector<ImVec2> arc_pts(ImVec2 centre, float radius, float from, float to, unsigned n) {
  std::vector<ImVec2> pts;
  pts.reserve(n + 1);
  arc_pts(pts, centre, radius, from, to, n);
  return pts;
}

float knob_angle(float position) { return 0.75f * PI + std::clamp(position, 0.0f, 1.0f) * 1.5f * PI; }

KnobGeometry knob_geometry(float size) {
  const float r = size / 2;
  const float w = std::clamp(0.075f * size, 2.0f, 3.5f);
  // Size 40 gives a track 3 wide at radius 18, a body of radius 14 and a pointer 2 wide; the
  // track's outer edge stays half a point inside the size.
  return {w, r - w / 2 - 0.5f, r - w - 3, std::clamp(0.05f * size, 1.5f, 2.2f)};
}

void knob_draw(ImDrawList* p, Rgba accent, bool hot, ImVec2 c, float size, float position, float origin) {
  const KnobGeometry k = knob_geometry(size);
  const float r = size / 2, w = k.track_w, R = k.track_r, B = k.body_r;
  // Kept from knob to knob, so that a frame's knobs allocate nothing for their arcs.
  thread_local std::vector<ImVec2> track;
  arc_pts(track, c, R, 0.75f * PI, 2.25f * PI, 53);
  stroke(p, track, rgb(0x0B, 0x0C, 0x0E), w);
  // One point narrower, so half a point of the darker stroke shows along each edge.
  stroke(p, track, rgb(0x2B, 0x2F, 0x35), w - 1);

  const float pos = std::clamp(position, 0.0f, 1.0f), org = std::clamp(origin, 0.0f, 1.0f);
  // Ordering the two ends lets the arc grow either way from the origin: origin 0.5 and position
  // 0.25 run from 1.125 to 1.5 pi.
  const float a0 = knob_angle(std::min(pos, org)), a1 = knob_angle(std::max(pos, org));
  if (a1 - a0 > 0.015f) {
    // Steps of at most 0.09 radians, close to the full track's 53 segments; that quarter sweep of
    // 1.18 radians takes 14.
    const unsigned n = std::max(static_cast<unsigned>(std::ceil((a1 - a0) / 0.09f)), 2u);
    arc_pts(track, c, R, a0, a1, n);
    stroke(p, track, hot ? theme::toward(accent, rgb(255, 255, 255), 0.18f) : accent, w - 1);
  } else {
    // Too short an arc to show: a tick across the track's width marks the origin instead.
    const float a = knob_angle(org);
    p->AddLine(polar(c, r - w - 0.5f, a), polar(c, r - 0.5f, a),
               to_im(theme::toward(accent, rgb(42, 46, 51), 0.3f)), 1.5f);
  }
  constexpr int SEGMENTS = 48;
  p->AddCircleFilled(ImVec2(c.x, c.y + 1), B + 0.5f, to_im(Rgba{0, 0, 0, 120}), SEGMENTS);
  p->AddCircleFilled(c, B, to_im(hot ? rgb(0x41, 0x46, 0x4E) : rgb(0x34, 0x38, 0x3F)), SEGMENTS);
  p->AddCircle(c, B - 0.5f, to_im(rgb(0x4A, 0x4F, 0x58)), SEGMENTS, 1.0f);
  p->AddCircleFilled(c, B - 3, to_im(hot ? rgb(0x30, 0x34, 0x3A) : rgb(0x27, 0x2A, 0x2F)), SEGMENTS);
  const float a = knob_angle(pos);
  p->AddLine(polar(c, 0.34f * B, a), polar(c, B - 1.5f, a),
             to_im(hot ? rgb(255, 255, 255) : rgb(0xD9, 0xDC, 0xE1)), k.pointer_w);
}

}  // namespace plenvor::panels::kit
