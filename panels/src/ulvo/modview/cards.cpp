// The MOD view's envelope card (tabs, curve with handles, eight knobs) and LFO card (tabs, shape
// selector, a two-cycle preview with step points, the rate and sync strip).
#include <algorithm>
#include <cmath>
#include <utility>

#include "dsp/ulvo/voice.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "ui/response.h"
#include "ulvo/modview/card_head.h"
#include "ulvo/modview/env_graph.h"
#include "ulvo/modview/lfo_preview.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/layers.h"
#include "ulvo/style/paint.h"
#include "ulvo/views/bound.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;

// Four envelopes of 8 rows fill 102 to 133 and four LFOs of 25 rows fill 134 to 233, so a row is
// its base plus the stride times the tab index plus an offset.
constexpr size_t ENV_BASE = 102, LFO_BASE = 134;
// Offsets of an LFO's rows from its own base. lfo_values reads the same rows by plain numbers (7,
// 8 and 9 for SMOOTH, STEPS and STEP1), so the two have to change together. STEP1 is the first of
// 16 step rows, the last at offset 24.
enum LfoRow : size_t { SHAPE = 0, RATE, SYNC, RETRIG, POLY, PHASE, FADE, SMOOTH, STEPS, STEP1 };
// A knob's pointer square reaches 3 points past its dial each side; 2 more keep neighbours apart
// when a narrow card shrinks the dials to fit their columns.
constexpr float KNOB_APART = 8;
// A segment's index is the value stored in the SHAPE row, so the order is fixed; ulvo_lfo_card
// tests for 7, the last one.
constexpr std::string_view SHAPES[] = {"Sine",   "Tri",   "Saw up", "Saw down",
                                       "Square", "S & H", "Smooth", "Steps"};

float round_half(float x) { return std::round(x); }

// The step points of the steps shape over the first cycle of the plot.
void step_points(const ViewArgs& v, const ImRect& P, size_t lfo, const LfoValues& values) {
  const float H = P.GetHeight(), m = P.GetCenter().y;
  // The preview draws two cycles, so the first fills the left half of the plot. lfo_values holds
  // steps to 2..16, which keeps this division away from zero and the rows below within the LFO's
  // own 16.
  const float w = (P.GetWidth() / 2) / static_cast<float>(values.steps);
  for (size_t i = 0; i < values.steps; ++i) {
    const size_t row = LFO_BASE + 25 * lfo + STEP1 + i;
    const float x0 = P.Min.x + static_cast<float>(i) * w;
    const ImRect cell(x0, P.Min.y, x0 + w, P.Max.y);
    const ui::Response r =
        ui::interact(v.ui, cell, v.ui.make_id("ulvo_step", v.snapshot.id, lfo, i), ui::CLICK_AND_DRAG);
    // One unit of value covers H / 2 points in the line that places the point, and the drag map is
    // given that same distance. The answered value is the one drawn.
    const double value =
        param::drag_param(v.host, v.ui, r, bound::ref(row),
                          param::while_dragged(r, [&] { return param::vertical_map(H / 2, 0.2); }));
    const bool hot = r.hovered || r.dragged;
    const ImVec2 at(x0 + w / 2, m - std::clamp(static_cast<float>(value), -1.0f, 1.0f) * H / 2);
    v.ui.painter->AddCircleFilled(at, hot ? 5.0f : 3.2f, theme::to_im(hot ? PALE : LFO));
  }
}

void lfo_strip(const ViewArgs& v, const ImRect& inner, float T, float h, size_t lfo) {
  const size_t b = LFO_BASE + 25 * lfo;
  const float S = std::min(0.32f * inner.GetWidth(), 150.0f), L = inner.Max.x - S;
  std::pair<size_t, std::string_view> knobs[5];
  size_t n = 0;
  // A synced LFO has no RATE knob: the strip then holds four knobs instead of five, and the
  // columns below widen to suit.
  if (v.host.model(bound::ref(b + SYNC)) < 0.5) knobs[n++] = {b + RATE, "RATE"};
  knobs[n++] = {b + PHASE, "PHASE"};
  knobs[n++] = {b + FADE, "FADE IN"};
  knobs[n++] = {b + SMOOTH, "SMOOTH"};
  knobs[n++] = {b + STEPS, "STEPS"};
  const float x0 = inner.Min.x, x1 = inner.Min.x + (inner.GetWidth() - S) - 8;
  // Columns share the room left of the sync block but stop growing at h + 46, so a wide card keeps
  // the knobs together around the centre. With inner 300 wide, S is 96 and 196 points remain; five
  // knobs get 39.2 each, and a 40-point dial shrinks to 31.2.
  const float c = std::min((x1 - x0) / static_cast<float>(n), h + 46), centre = (x0 + x1) / 2;
  const float d = std::min(h, c - KNOB_APART);
  // The row is centred on `centre`: with five knobs, index 2 lands exactly on it. The height uses
  // h rather than d, so shrunken dials keep the same centre line.
  for (size_t i = 0; i < n; ++i)
    bound::knob(v, knobs[i].first,
                ImVec2(centre - c * static_cast<float>(n) / 2 + c * (static_cast<float>(i) + 0.5f),
                       T - 2 + h / 2 + 5),
                d, knobs[i].second, LFO);
  spaced(v.ui.cx, v.ui.painter, LEFT_MIDDLE, "SYNC", DIM, ImVec2(L, T + 6), CAPS_SIZE, CAPS_SPACING);
  bound::drop(v, ImRect(L + 38, T - 4, inner.Max.x, T + 18), b + SYNC, BRIGHT);
  const float half = (S - 6) / 2;
  bound::latch(v, ImRect(L, T + 26, L + half, T + 48), b + RETRIG, "RETRIG", LFO);
  bound::latch(v, ImRect(L + half + 6, T + 26, L + 2 * half + 6, T + 48), b + POLY, "POLY", LFO);
}

}  // namespace

void ulvo_env_card(const ViewArgs& v) {
  // card_head may store a newly picked tab, so it has to run before the tab is read for the row
  // base; the held index keeps the rows inside the four envelopes.
  const ImRect inner = card_head(v, true, v.state.env_tab, ENV);
  const size_t e = std::min<size_t>(v.state.env_tab, 3), b = ENV_BASE + 8 * e;
  const float h = std::clamp(0.17f * inner.GetHeight(), 32.0f, 42.0f);
  const float g = inner.Max.y - h - 34;
  ulvo_env_graph(v, ImRect(inner.Min.x, inner.Min.y, inner.Max.x, g), e, true);
  // The three curve knobs are drawn at 78% of the stage knobs: a 40-point dial gives 31.2, rounded
  // to 31.
  const float col = inner.GetWidth() / 8, d = std::min(h, col - KNOB_APART), s = round_half(0.78f * d);
  constexpr std::string_view CAPTIONS[] = {"ATTACK",  "HOLD",    "DECAY",   "SUSTAIN",
                                           "RELEASE", "A CURVE", "D CURVE", "R CURVE"};
  for (size_t k = 0; k < 8; ++k) {
    const bool small = k >= 5;
    const float x = inner.Min.x + (static_cast<float>(k) + 0.5f) * col;
    // Small dials sit lower by half the difference in size, which lines up the bottom edges: 4.5
    // points for 40 against 31.
    const float y = g + 6 + h / 2 + (small ? (d - s) / 2 : 0.0f);
    bound::knob(v, b + k, ImVec2(x, y), small ? s : d, CAPTIONS[k], small ? TEXT : ENV);
  }
}

void ulvo_lfo_card(const ViewArgs& v) {
  const ImRect inner = card_head(v, false, v.state.lfo_tab, LFO);
  const size_t l = std::min<size_t>(v.state.lfo_tab, 3), b = LFO_BASE + 25 * l;
  // The values are read before the selector runs, so a shape picked in this frame reaches the
  // preview when the values are next read.
  const LfoValues values = lfo_values(v.host, b);
  if (const auto pick =
          seg(v.ui, ImRect(inner.Min.x, inner.Min.y, inner.Max.x, inner.Min.y + 22),
              v.ui.make_id("ulvo_lfo_shape", v.snapshot.id, l), SHAPES, values.shape_index, LFO))
    bound::set(v.host, b + SHAPE, static_cast<double>(*pick));
  const float h = std::clamp(0.17f * inner.GetHeight(), 30.0f, 40.0f);
  const ImRect B(inner.Min.x, inner.Min.y + 28, inner.Max.x, inner.Max.y - h - 34);
  const ImRect P(B.Min.x + 12, B.Min.y + 10, B.Max.x - 12, B.Max.y - 10);
  well(v.ui.painter, B);
  // The key covers what the recorded picture is drawn from: the rectangle, shape, steps, smoothing
  // and step values. Anything new the lambda draws from must be added, or a change in it would
  // leave the key the same. The tab is left out because equal settings give an equal picture.
  Key key("lfo");
  key.rect(B).u(values.shape).u(values.steps).f(values.smooth);
  for (float x : values.step_values) key.f(x);
  paint(v.ui.painter, v.state.layers.get(slot("lfo", 0), key.done(), [&](ImDrawList& list) {
    const ImVec2 centre[] = {ImVec2(P.Min.x, P.GetCenter().y), ImVec2(P.Max.x, P.GetCenter().y)};
    polyline(&list, centre, LINE, 1);
    const std::vector<ImVec2> pts = lfo_preview(P, values);
    grad(&list, pts, a(LFO, 0.20f), a(LFO, 0.02f), P.GetCenter().y);
    glow(&list, pts, LFO, 1.8f);
  }));
  // The points change with hover and drag, so they are drawn each frame on top of the recorded
  // layer rather than inside it.
  if (values.shape == 7) step_points(v, P, l, values);
  // Live sources 5 to 8 are the LFOs, after the envelopes at 1 to 4. The dot rides in the margin
  // right of the plot, on the same vertical scale as the curve.
  const float live = std::clamp(v.live.src[l + 5], -1.0f, 1.0f);
  const ImVec2 dot(inner.Max.x - 8, P.GetCenter().y - live * P.GetHeight() / 2);
  v.ui.painter->AddCircleFilled(dot, 6, theme::to_im(a(PALE, 0.15f)));
  v.ui.painter->AddCircleFilled(dot, 3.2f, theme::to_im(PALE));
  well_frame(v.ui.painter, B);
  lfo_strip(v, inner, B.Max.y + 6, h, l);
}

}  // namespace plenvor::panels::ulvo
