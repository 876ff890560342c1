/*
 * Turns the eight stored values of one envelope into a drawn curve whose stages can be dragged.
 * env_shape lays the stages out from left to right, and ulvo_env_graph records the resulting
 * picture under a key, then paints the live meter and the handles over it. The handles sit on the
 * same break points as the curve; their hit squares are separated first, and only then does each
 * one take input and write to the host. The curve comes from values read before those drags, so an
 * edit shows in it on a later read.
 */
#include "ulvo/modview/env_graph.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "dsp/ulvo/describe.h"
#include "dsp/ulvo/vocabulary.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "ui/response.h"
#include "ulvo/style/layers.h"
#include "ulvo/style/paint.h"
#include "ulvo/views/bound.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;

// The first envelope row, the same number as in cards.cpp; each envelope takes 8 rows from here.
constexpr size_t ENV_BASE = 102;

// Bends t between fixed ends: 0 stays 0 and 1 stays 1 for any c. At t = 0.5, c = 1 gives about
// 0.95 (fast start) and c = -1 about 0.05 (slow start).
float curve(float c, float t) {
  // Near c = 0 the formula below tends to 0 / 0, so the straight line stands in for it.
  if (std::fabs(c) < 0.001f) return t;
  return (1 - std::exp(-6 * c * t)) / (1 - std::exp(-6 * c));
}

// `k` is the row's offset within its envelope. `hit` is built from `at` and `half`, so it must
// stay declared after them; it starts as the full square and part() may trim it.
struct Handle {
  size_t k;
  ImVec2 at;
  ImVec2 half;
  bool vertical;
  ImRect hit = ImRect(at.x - half.x, at.y - half.y, at.x + half.x, at.y + half.y);
};

// Handles crowd on a short envelope or a narrow graph: two whose squares overlap split the
// width between them at the middle of their points, so each keeps the side it is drawn on; the
// later of two at one x yields to the earlier.
void part(std::span<Handle> handles) {
  for (size_t i = 0; i < handles.size(); ++i)
    for (size_t j = i + 1; j < handles.size(); ++j) {
      ImRect& a = handles[i].hit;
      ImRect& b = handles[j].hit;
      if (!a.Overlaps(b)) continue;
      const bool a_left = handles[i].at.x <= handles[j].at.x;
      ImRect& left = a_left ? a : b;
      ImRect& right = a_left ? b : a;
      // Points at 100 and 110 with half-widths of 9 have squares 91..109 and 101..119, cut at 105.
      // At one x the cut is the earlier square's right edge, so an equally wide later square is
      // left with no width.
      const float middle =
          handles[i].at.x == handles[j].at.x ? a.Max.x : (handles[i].at.x + handles[j].at.x) / 2;
      // min and max only ever shrink a square, so a cut made for one pair is not undone by the
      // next.
      left.Max.x = std::min(left.Max.x, middle);
      right.Min.x = std::max(right.Min.x, middle);
    }
}

// One handle: its drag (one gesture), double-click reset, hover text and disc.
void handle(const ViewArgs& v, const ImRect& plot, size_t env, bool full, const Handle& h,
            const EnvShape& shape) {
  const size_t row = ENV_BASE + 8 * env + h.k;
  const dsp::ParamRef p = bound::ref(row);
  const dsp::ParamSpec& spec = p.spec();
  // `full` is part of the id, so the two variants of one envelope's graph do not share a drag.
  const ui::Response r =
      ui::interact(v.ui, h.hit, v.ui.make_id("ulvo_envh", v.snapshot.id, env, h.k, full), ui::CLICK_AND_DRAG);
  const float q = plot.GetWidth() / 4, H = plot.GetHeight();
  const double value =
      param::drag_param(v.host, v.ui, r, p, param::while_dragged(r, [&] {
                          // Sustain moves with the plot's height. The timed stages get q, the
                          // quarter of the plot that env_shape multiplies by a stage's normalised
                          // value.
                          return h.vertical ? param::vertical_map(H, 0.2) : param::env_handle_map(spec, q);
                        }));
  if (ui::double_clicked(v.ui, r)) bound::set(v.host, row, spec.def);
  ui::tooltip(v.ui, r,
              std::string(spec.help) + ": " + dsp::ulvo::patch::text(row, value) +
                  "\nDrag \u00B7 Shift for fine \u00B7 double-click to reset");
  const bool hot = r.hovered || r.dragged;
  ImDrawList* d = v.ui.painter;
  // Sustain has no disc: its whole level line lights up while hovered or dragged, and nothing is
  // drawn otherwise.
  if (h.vertical) {
    if (!hot) return;
    const ImVec2 line[] = {ImVec2(shape.xd, shape.sustain_y), ImVec2(shape.xs, shape.sustain_y)};
    polyline(d, line, PALE, 3);
    return;
  }
  const float radius = hot ? 5.5f : 4.0f;
  d->AddCircleFilled(h.at, radius, theme::to_im(hot ? PALE : h.k == 1 ? TEXT : ENV));
  d->AddCircle(h.at, radius, theme::to_im(WELL), 0, 1.5f);
}

}  // namespace

EnvShape env_shape(const ImRect& P, size_t env, const EnvValues& e) {
  const float W = P.GetWidth(), H = P.GetHeight(), q = W / 4;
  const size_t b = ENV_BASE + 8 * env;
  // The floor of 0.02 keeps a stage of no length visible: with a 400-point plot q is 100, so an
  // attack at 0 is 2 points wide and one at 0.5 is 50.
  const auto n = [&](size_t k) { return std::max(dsp::ulvo::to_norm(b + k, e[k]), 0.02f); };
  const float a = q * n(0);
  // A hold of zero skips that floor and takes no width, so the decay starts right at the peak.
  const float hw = e[1] > 0 ? 0.6f * q * n(1) : 0.0f;
  const float d = q * n(2), r = q * n(4), s = e[3];
  EnvShape out;
  out.xa = P.Min.x + a;
  out.xh = out.xa + hw;
  out.xd = out.xh + d;
  // Sustain has a level but no time, so it gets a fixed 14% of the width.
  out.xs = out.xd + 0.14f * W;
  out.xr = out.xs + r;
  const auto y = [&](float level) { return P.Max.y - level * H; };
  out.sustain_y = y(s);
  // Three bent stages of 25 points each, plus the ends of the hold and sustain lines.
  out.points.reserve(77);
  for (int i = 0; i <= 24; ++i) {
    const float t = static_cast<float>(i) / 24;
    out.points.emplace_back(P.Min.x + t * a, y(curve(e[5], t)));
  }
  out.points.emplace_back(out.xh, y(1));
  for (int i = 0; i <= 24; ++i) {
    const float t = static_cast<float>(i) / 24;
    // Falls from 1 to the sustain level: with s = 0.6, halfway along the bend is 0.8.
    out.points.emplace_back(out.xh + t * d, y(1 - (1 - s) * curve(e[6], t)));
  }
  out.points.emplace_back(out.xs, y(s));
  for (int i = 0; i <= 24; ++i) {
    const float t = static_cast<float>(i) / 24;
    out.points.emplace_back(out.xs + t * r, y(s * (1 - curve(e[7], t))));
  }
  return out;
}

void ulvo_env_graph(const ViewArgs& v, const ImRect& R, size_t env, bool full) {
  ImDrawList* d = v.ui.painter;
  well(d, R);
  const ImRect P(R.Min.x + 14, R.Min.y + 12, R.Max.x - 14, R.Max.y - 12);
  EnvValues e{};
  for (size_t k = 0; k < 8; ++k) e[k] = static_cast<float>(v.host.model(bound::ref(ENV_BASE + 8 * env + k)));
  const EnvShape shape = env_shape(P, env, e);
  // P and the curve follow from R and the eight values, so these make up the key. `full` picks the
  // slot, which keeps the two variants from replacing each other's picture.
  Key key("env");
  key.rect(R);
  for (float x : e) key.f(x);
  const Shape picture = v.state.layers.get(slot("env", full ? 10 : 0), key.done(), [&](ImDrawList& list) {
    const ImVec2 off[] = {ImVec2(shape.xs, P.Min.y), ImVec2(shape.xs, P.Max.y)};
    polyline(&list, off, a(DIM, 0.25f), 1);
    grad(&list, shape.points, a(ENV, 0.22f), Rgba{0, 0, 0, 0}, P.Max.y);
    glow(&list, shape.points, ENV, 1.8f);
  });
  paint(d, picture);
  const float level = std::clamp(v.live.src[env + 1], 0.0f, 1.0f);
  const ImVec2 meter[] = {ImVec2(R.Max.x - 6, P.Max.y), ImVec2(R.Max.x - 6, P.Max.y - level * P.GetHeight())};
  if (level > 0) polyline(d, meter, PALE, 3);
  well_frame(d, R);
  const float hold_half = std::max(0.14f * P.GetWidth(), 18.0f) / 2;
  std::vector<Handle> handles;
  handles.push_back({0, ImVec2(shape.xa, P.Min.y), ImVec2(9, 9), false});
  // With no hold, xh equals xa and the hold handle would lose its whole square to the attack's.
  // Kept 8 points away, the two are cut 4 points past the attack, and both can be grabbed.
  if (full) handles.push_back({1, ImVec2(std::max(shape.xh, shape.xa + 8), P.Min.y), ImVec2(9, 9), false});
  handles.push_back({2, ImVec2(shape.xd, shape.sustain_y), ImVec2(9, 9), false});
  handles.push_back({3, ImVec2((shape.xd + shape.xs) / 2, shape.sustain_y), ImVec2(hold_half, 7), true});
  handles.push_back({4, ImVec2(shape.xr, P.Max.y), ImVec2(9, 9), false});
  // Every square must be final before the first handle takes input, since handle() tests the
  // pointer against `hit`.
  part(handles);
  for (const Handle& h : handles) handle(v, P, env, full, h, shape);
}

}  // namespace plenvor::panels::ulvo
