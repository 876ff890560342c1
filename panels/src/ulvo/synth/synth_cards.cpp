// The SYNTH view's middle and bottom rows: the filter card with its two tabs, the amp card with
// the envelope preview, the effects summary, the macros and the modulation sources.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "dsp/ulvo/describe.h"
#include "dsp/ulvo/patch.h"
#include "kit/buttons.h"
#include "kit/paint.h"
#include "ui/response.h"
#include "ulvo/modview/env_graph.h"
#include "ulvo/style/controls.h"
#include "ulvo/style/paint.h"
#include "ulvo/display.h"
#include "ulvo/synth/synth_layout.h"
#include "ulvo/synth/synth_parts.h"
#include "ulvo/views/bound.h"
#include "ulvo/views/rack_units.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;
using bound::row;

// Distance from a filter 1 row to the same row of filter 2, so one set of names with an offset of
// 0 or 8 serves both.
constexpr size_t FILTER_STRIDE = 8;
constexpr std::string_view ROUTINGS[] = {"Serial", "Parallel"};
constexpr uint32_t SYNTH_SOURCES[] = {2, 3, 4, 5, 6, 7, 8, 15, 16, 17, 18, 9, 10, 12, 11, 14};
constexpr widgets::Anchor LEFT_MID{widgets::Align::Start, widgets::Align::Centre};

// One filter tab: its lamp left of the box, the label, the underline when shown; answers a click.
bool filter_tab(const ViewArgs& v, size_t k, float left, bool shown) {
  ui::Ui& ui = v.ui;
  const float t = v.rect.Min.y;
  const size_t on_row = row("filter1_on") + FILTER_STRIDE * k;
  // The lamp's box ends where the tab's begins, so switching the filter and choosing its tab stay
  // separate clicks.
  const bool on = bound::lamp(v, ImRect(left - 18, t + 5, left, t + 23), on_row, ACCENT);
  const ImRect box(left, t + 4, left + 62, t + 24);
  const ui::Response r = ui::interact(ui, box, ui.make_id("ulvo_ftab", v.snapshot.id, k), ui::CLICK);
  const ImRect text = spaced(ui.cx, ui.painter, LEFT_MIDDLE, "FILTER " + std::to_string(k + 1),
                             shown ? BRIGHT : r.hovered ? TEXT : DIM, ImVec2(left + 2, t + 14), 9.5f, 1.4f);
  if (shown) {
    const ImVec2 line[] = {ImVec2(text.Min.x, t + 23), ImVec2(text.Max.x, t + 23)};
    polyline(ui.painter, line, on ? ACCENT : DIM, 1.5f);
  }
  return r.clicked;
}

}  // namespace

// The argument o is a row offset, not an oscillator number: osc_card passes 0, 18 or 36, added to
// the first oscillator's rows. The warp box is set against the right edge and the three fields
// share what is left.
void pitch_row(const ViewArgs& v, const ImRect& inner, size_t o) {
  ui::Ui& ui = v.ui;
  const float w = inner.GetWidth(), y = inner.Max.y - 22;
  const float warp = w > 320 ? 100.0f : 76.0f;
  bound::drop(v, ImRect(inner.Max.x - warp, y, inner.Max.x, inner.Max.y), row("osc1_warp") + o, BRIGHT);
  // At a width of 340 the warp box takes 100 and each field gets about 72.7, enough for its label;
  // at 300 the warp box takes 76 and the fields get 67.3, so the labels go.
  const float w3 = std::min((w - warp - 10) / 3 - 4, 78.0f);
  const size_t rows[] = {row("osc1_octave") + o, row("osc1_semi") + o, row("osc1_fine") + o};
  constexpr std::string_view LABELS[] = {"OCT", "SEMI", "FINE"};
  for (size_t k = 0; k < 3; ++k) {
    const float cell = inner.Min.x + (w3 + 4) * static_cast<float>(k);
    float box = cell;
    if (w3 >= 70) {
      spaced(ui.cx, ui.painter, LEFT_MIDDLE, LABELS[k], DIM, ImVec2(cell + 1, y + 11), CAPS_SIZE, CAPS_SPACING);
      box = cell + 32;
    }
    bound::num(v, ImRect(box, y, cell + w3, inner.Max.y), rows[k]);
  }
}

// Both tabs share one curve and one set of knobs: v.state.filter_tab chooses the filter, and f
// shifts the filter1 rows to it. The tabs come first because their clicks change tab through the
// reference, so the drawing below already follows the new choice.
void filter_card(const ViewArgs& v) {
  ui::Ui& ui = v.ui;
  const ImRect& K = v.rect;
  const ImRect inner = section(ui.cx, ui.painter, K, "02", "", ACCENT);
  const float x = K.Min.x, t = K.Min.y, r = K.Max.x;
  size_t& tab = v.state.filter_tab;
  if (filter_tab(v, 0, x + 45, tab == 0)) tab = 0;
  if (filter_tab(v, 1, x + 134, tab == 1)) tab = 1;
  const size_t f = FILTER_STRIDE * std::min<size_t>(tab, 1);
  const bool on = v.host.model(bound::ref(row("filter1_on") + f)) > 0.5;
  const Rgba accent = on ? ACCENT : DIM;
  // The second tab ends at 134 + 62 = 196; the 18 px after it are a gap.
  const float dd_left = x + 196 + 18, dd_right = dd_left + (K.GetWidth() > 470 ? 92.0f : 74.0f);
  bound::drop(v, ImRect(dd_left, t + 3, dd_right, t + 25), row("filter1_type") + f, BRIGHT);
  // Balance and routing need more than 150 px beside the type box, which works out as a card wider
  // than 448 px.
  if ((r - 10) - dd_right > 150) {
    bound::num_pct(v, ImRect(r - 52, t + 4, r - 10, t + 24), row("filter_balance"));
    const size_t routing = v.host.model(bound::ref(row("routing"))) > 0.5 ? 1 : 0;
    if (const auto pick = seg(ui, ImRect(std::max(r - 186, dd_right + 8), t + 3, r - 58, t + 25),
                              ui.make_id("ulvo_routing", v.snapshot.id), ROUTINGS, routing, ACCENT))
      bound::set(v.host, row("routing"), static_cast<double>(*pick));
  }
  // This s must equal the one in filter_curve_area, which keeps s + 36 px free below the curve for
  // the knobs; changing one alone would break the fit. A content height of 200 gives s = 48, a
  // curve 116 px high and big knobs from 123 to 171.
  const float w = inner.GetWidth(), s = std::clamp(inner.GetHeight() * 0.24f, 40.0f, 56.0f);
  const ImRect curve = filter_curve_area(inner);
  const float curve_bottom = curve.Max.y;
  ulvo_filter_curve(v.host, v.ui, v.state, v.live, curve, v.snapshot, tab, 0);
  const float small = std::round(0.62f * s), cy = curve_bottom + 7 + s / 2;
  const std::pair<size_t, std::string_view> knobs[] = {
      {row("filter1_cutoff"), "CUTOFF"}, {row("filter1_res"), "RESONANCE"}, {row("filter1_drive"), "DRIVE"},
      {row("filter1_keytrack"), "KEY"},  {row("filter1_morph"), "MORPH"},   {row("filter1_mix"), "MIX"}};
  float left = inner.Min.x;
  for (size_t k = 0; k < 6; ++k) {
    const bool big = k < 2;
    // Two cells of 1.5 shares and four of one share make 7, which fills the width exactly.
    const float cell = big ? 1.5f * w / 7 : w / 7;
    // Small knobs are lowered by half the size difference so that all six share a bottom edge: s =
    // 48 gives small = 30 and a shift of 9.
    bound::knob(v, knobs[k].first + f, ImVec2(left + cell / 2, big ? cy : cy + (s - small) / 2), big ? s : small,
                knobs[k].second, accent);
    left += cell;
  }
}

void amp_card(const ViewArgs& v) {
  ui::Ui& ui = v.ui;
  const ImRect& K = v.rect;
  const ImRect inner = section(ui.cx, ui.painter, K, "03", "AMP", ENV);
  const float t = K.Min.y, r = K.Max.x;
  const bool clip = v.host.model(bound::ref(row("soft_clip"))) > 0.5;
  const std::string head = dsp::ulvo::patch::text(row("level_db"), v.host.model(bound::ref(row("level_db")))) +
                           "  \u00B7  " + (clip ? "soft clip on" : "soft clip off");
  widgets::num(ui.cx, ui.painter, ImVec2(r - 60, t + 14), {widgets::Align::End, widgets::Align::Centre}, head, 9.5f, DIM);
  bound::latch(v, ImRect(r - 54, t + 5, r - 10, t + 23), row("soft_clip"), "CLIP", ACCENT);
  // Paired with amp_graph_area, which computes the same s to leave room for this knob row; change
  // both together.
  const float s = std::clamp(inner.GetHeight() * 0.22f, 36.0f, 46.0f);
  const ImRect graph = amp_graph_area(inner);
  const float gb = graph.Max.y;
  ulvo_env_graph(v, graph, 0, false);
  const bool wide = inner.GetWidth() > 470;
  const std::pair<size_t, std::string_view> knobs[] = {
      {row("env1_attack_ms"), "ATTACK"}, {row("env1_decay_ms"), "DECAY"}, {row("env1_sustain"), "SUSTAIN"},
      {row("env1_release_ms"), "RELEASE"}, {row("level_db"), "LEVEL"},    {row("velocity_amp"), "VELOCITY"},
      {row("glide_ms"), "GLIDE"}};
  // A narrow card drops VELOCITY and GLIDE by stopping early, so the order of the list above
  // matters.
  const size_t n = wide ? 7 : 5;
  // Shares of the width: 8 for seven knobs, 6 for five. At 480 px the envelope cells are 75 wide
  // and the others 60.
  const float total = 4 * 1.25f + static_cast<float>(n - 4);
  const float cy = gb + 7 + s / 2;
  float left = inner.Min.x;
  for (size_t k = 0; k < n; ++k) {
    const bool env = k < 4;
    const float cell = inner.GetWidth() * (env ? 1.25f : 1.0f) / total;
    if (k == 4) {
      const ImVec2 line[] = {ImVec2(left, gb + 12), ImVec2(left, gb + s + 28)};
      polyline(ui.painter, line, LINE, 1);
    }
    bound::knob(v, knobs[k].first, ImVec2(left + cell / 2, env ? cy : cy + (s - 32) / 2), env ? s : 32.0f,
                knobs[k].second, env ? ENV : TEXT);
    left += cell;
  }
}

void macros_card(const ViewArgs& v) {
  const ImRect inner = section(v.ui.cx, v.ui.painter, v.rect, "", "MACROS", MACRO);
  // Starts 6 px above the content area to give the macros more height; the diameter still comes
  // from the unraised height, so 90 px gives 54.
  const ImRect raised(inner.Min.x, inner.Min.y - 6, inner.Max.x, inner.Max.y);
  ulvo_macros(ViewArgs{v.host, v.ui, v.state, raised, v.track, v.snapshot, v.live},
              std::clamp(inner.GetHeight() - 36, 34.0f, 62.0f));
}

void mod_card(const ViewArgs& v) {
  ui::Ui& ui = v.ui;
  const ImRect& K = v.rect;
  const ImRect inner = section(ui.cx, ui.painter, K, "", "MODULATION  \u00B7  DRAG A SOURCE ONTO ANY KNOB", LFO);
  // The id is built from the snapshot and not from the label, so it holds while the routing count
  // changes.
  const ui::Response r = btn(ui, ImRect(K.Max.x - 140, K.Min.y + 4, K.Max.x - 10, K.Min.y + 24),
                             ui.make_id("ulvo_routings", v.snapshot.id),
                             std::to_string(v.live.rows.size()) + " routings  \u203A", false);
  ui::tooltip(ui, r, "The whole modulation matrix, every envelope and LFO");
  if (r.clicked) v.state.view = MOD;
  const ImRect strip(inner.Min.x, inner.Min.y + 4, inner.Max.x, inner.Max.y);
  ulvo_sources(ViewArgs{v.host, v.ui, v.state, strip, v.track, v.snapshot, v.live}, SYNTH_SOURCES);
}

}  // namespace plenvor::panels::ulvo
