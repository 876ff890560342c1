// The compact view for small editor windows (the lead oscillator or all three, the shown filter,
// the macros and the amp), the strip of eight knobs below 236 points, and the macro knobs.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "dsp/ulvo/describe.h"
#include "text/case.h"
#include "ui/response.h"
#include "ulvo/compact/compact.h"
#include "ulvo/derived.h"
#include "ulvo/style/paint.h"
#include "ulvo/display.h"
#include "ulvo/synth/synth_parts.h"
#include "ulvo/views/bound.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;
using bound::row;

ViewArgs in(const ViewArgs& v, const ImRect& r) { return ViewArgs{v.host, v.ui, v.state, r, v.track, v.snapshot, v.live}; }

// The macro's label in capitals, or `fallback`, cut to `limit` characters.
std::string macro_caption(const ViewArgs& v, size_t k, const std::string& fallback, size_t limit) {
  // The cut applies to the fallback too: with a limit of 4, "MACRO 1" is shown as "MACR".
  std::string label = text::to_upper(dsp::ulvo::patch::macro_label(v.snapshot.params, k));
  if (label.empty()) label = fallback;
  return label.substr(0, limit);
}

// Builds eight candidate knobs in a fixed order and draws the first `shown`. Since strip_layout
// shows at least four, a narrow strip loses macros from the end but keeps the oscillator and
// filter pairs.
void strip(const ViewArgs& v) {
  const ImRect& R = v.rect;
  const ImRect inner = section(v.ui.cx, v.ui.painter, R, "", "", ACCENT);
  const float W = R.GetWidth(), H = R.GetHeight();
  const StripLayout s = strip_layout(W, H);
  // Oscillator rows repeat every 18 and filter rows every 8, so a base row plus an offset reaches
  // the chosen copy: lead 2 lies 36 rows past osc1_pos. The strides must follow the parameter
  // table.
  const size_t lead = lead_osc(v.host), osc = 18 * lead;
  const size_t f = 8 * std::min<size_t>(v.state.filter_tab, 1);
  const bool lead_on = v.host.model(bound::ref(row("osc1_on") + osc)) > 0.5;
  std::pair<size_t, std::string> knobs[8] = {{row("osc1_pos") + osc, "POSITION"},
                                             {row("osc1_detune") + osc, "DETUNE"},
                                             {row("filter1_cutoff") + f, "CUTOFF"},
                                             {row("filter1_res") + f, "RES"}};
  for (size_t k = 0; k < 4; ++k)
    knobs[4 + k] = {row("macro1") + k, macro_caption(v, k, "M" + std::to_string(k + 1), 8)};
  const float cell = W / static_cast<float>(s.shown), y = (R.Max.y + inner.Min.y - 18) / 2 - 12;
  for (size_t i = 0; i < s.shown; ++i) {
    // Knobs 0 and 1 dim with the lead oscillator's switch; 2 and 3 keep the filter accent even
    // when that filter is off, as its switch is not read here.
    const Rgba accent = i < 2 ? (lead_on ? OSC_COLOURS[lead] : DIM) : i < 4 ? ACCENT : MACRO;
    bound::knob(v, knobs[i].first, ImVec2(R.Min.x + cell * (static_cast<float>(i) + 0.5f), y), s.d, knobs[i].second, accent);
  }
  if (s.shown > 4) {
    const ImVec2 line[] = {ImVec2(R.Min.x + 4 * cell, R.Min.y + 10), ImVec2(R.Min.x + 4 * cell, R.Max.y - 10)};
    polyline(v.ui.painter, line, LINE, 1);
  }
}

void osc_card(const ViewArgs& v, size_t i, float d) {
  ui::Ui& ui = v.ui;
  const ImRect& K = v.rect;
  const size_t o = 18 * i;
  const bool on = v.host.model(bound::ref(row("osc1_on") + o)) > 0.5;
  const Rgba accent = on ? OSC_COLOURS[i] : DIM;
  const ImRect inner = section(ui.cx, ui.painter, K, "", "", accent);
  const float x = K.Min.x, t = K.Min.y;
  bound::lamp(v, ImRect(x + 6, t + 6, x + 22, t + 22), row("osc1_on") + o, OSC_COLOURS[i]);
  const size_t table = table_index(v.host, i);
  // The id carries the oscillator index as well as the snapshot's, so that three cards drawn in
  // one frame do not share a click.
  const ui::Response r = ui::interact(ui, ImRect(x + 26, t + 5, K.Max.x - 8, t + 23), ui.make_id("ulvo_ctable", v.snapshot.id, i),
                                      ui::CLICK);
  spaced(ui.cx, ui.painter, LEFT_MIDDLE, "OSC " + std::to_string(i + 1) + "  \u00B7  " + text::to_upper(table_name(v.state, table)),
         r.hovered ? BRIGHT : TEXT, ImVec2(x + 26, t + 14), CAPS_SIZE, CAPS_SPACING);
  ui::tooltip(ui, r, std::string(table_about(table)) + "\nClick to choose a wavetable");
  if (r.clicked) open_picker(v.state, i);
  // Keeps d + 34 points at the foot for the knob row, 68 with 34-point knobs; the wave picture
  // takes what is left above.
  const float bottom = inner.Max.y - (d + 34);
  ulvo_swells(v.host, v.ui, v.state, v.live, ImRect(inner.Min.x, inner.Min.y, inner.Max.x, bottom), v.snapshot, i, accent, on);
  const std::pair<size_t, std::string_view> knobs[] = {
      {row("osc1_pos") + o, "POSITION"}, {row("osc1_unison") + o, "UNISON"}, {row("osc1_detune") + o, "DETUNE"}};
  bound::knob_row(v, inner.Min.x, inner.Max.x, bottom + 2, d, knobs, accent);
}

void filter_card(const ViewArgs& v, float d) {
  ui::Ui& ui = v.ui;
  const ImRect& K = v.rect;
  const ImRect inner = section(ui.cx, ui.painter, K, "", "", ACCENT);
  const float x = K.Min.x, t = K.Min.y;
  const size_t tab = std::min<size_t>(v.state.filter_tab, 1), f = 8 * tab;
  const bool on = bound::lamp(v, ImRect(x + 6, t + 6, x + 22, t + 22), row("filter1_on") + f, ACCENT);
  const ui::Response r = ui::interact(ui, ImRect(x + 26, t + 5, x + 96, t + 23), ui.make_id("ulvo_cfilter", v.snapshot.id), ui::CLICK);
  spaced(ui.cx, ui.painter, LEFT_MIDDLE, "FILTER " + std::to_string(tab + 1), r.hovered ? BRIGHT : TEXT, ImVec2(x + 26, t + 14),
         CAPS_SIZE, CAPS_SPACING);
  ui::tooltip(ui, r, "Click to show the other filter");
  // `tab` was fixed at the top, so the rest of this frame still draws the old filter and the other
  // one appears on the next frame.
  if (r.clicked) v.state.filter_tab = tab == 0 ? 1 : 0;
  // The left edge is held at x + 100 or more, beyond the title's click area ending at x + 96, so
  // the two do not overlap on a narrow card.
  bound::drop(v, ImRect(std::max(K.Max.x - 80, x + 100), t + 4, K.Max.x - 8, t + 24), row("filter1_type") + f, BRIGHT);
  const float bottom = inner.Max.y - (d + 34);
  ulvo_filter_curve(v.host, v.ui, v.state, v.live, ImRect(inner.Min.x, inner.Min.y, inner.Max.x, bottom), v.snapshot, tab, 1);
  const std::pair<size_t, std::string_view> knobs[] = {{row("filter1_cutoff") + f, "CUTOFF"}, {row("filter1_res") + f, "RES"}};
  bound::knob_row(v, inner.Min.x, inner.Max.x, bottom + 2, d, knobs, on ? ACCENT : DIM);
}

void compact(const ViewArgs& v) {
  const ImRect& R = v.rect;
  const CompactLayout g = compact_layout(R);
  const size_t lead = lead_osc(v.host);
  // A single card shows the lead oscillator, not the first; with three, card and oscillator
  // numbers agree.
  for (size_t c = 0; c < g.cards; ++c) osc_card(in(v, g.osc[c]), g.cards == 1 ? lead : c, g.d);
  filter_card(in(v, g.filter), g.d);
  const ImRect macros_inner = section(v.ui.cx, v.ui.painter, g.macros, "", "MACROS", MACRO);
  ulvo_macros(in(v, ImRect(macros_inner.Min.x, macros_inner.Min.y - 6, macros_inner.Max.x, macros_inner.Max.y)), g.macro_d);
  // The narrow layout gives the amp zero width, which ends the drawing here; a part needed in both
  // layouts has to come before this return.
  if (g.amp.GetWidth() <= 0) return;
  const ImRect amp = section(v.ui.cx, v.ui.painter, g.amp, "", "AMP", ENV);
  const float k = g.macro_d - 4;
  const std::pair<size_t, std::string_view> knobs[] = {{row("env1_attack_ms"), "ATTACK"},
                                                       {row("env1_decay_ms"), "DECAY"},
                                                       {row("env1_sustain"), "SUSTAIN"},
                                                       {row("env1_release_ms"), "RELEASE"},
                                                       {row("level_db"), "LEVEL"}};
  bound::knob_row(v, amp.Min.x, amp.Max.x, amp.Min.y - 4, k, knobs, ENV);
}

}  // namespace

StripLayout strip_layout(float W, float H) {
  StripLayout s;
  // The diameter follows the height between 24 and 40, then is capped by an eighth of the width
  // less 22, a cap that is itself never under 24. At 300 by 100 the height gives 40 and the width
  // 15.5, raised to 24, so d is 24, room is 300 / 50 = 6 and six knobs are shown.
  s.d = std::min(std::clamp(H - 50, 24.0f, 40.0f), std::max(W * 0.125f - 22, 24.0f));
  s.room = static_cast<size_t>(std::floor(W / (s.d + 26)));
  s.shown = s.room <= 3 ? 4 : std::min<size_t>(s.room, 8);
  return s;
}

// The bottom row has a fixed height, the filter and amp are placed from the right edge, and the
// oscillators and macros share what is left, with gaps of 6. A 900 by 400 body at the origin gives
// a filter 234 wide from 666 and oscillator cards 216 wide at 0, 222 and 444, ending at 292;
// below, the macros end at 516 and the amp starts at 522.
CompactLayout compact_layout(const ImRect& R) {
  CompactLayout g;
  const float W = R.GetWidth(), H = R.GetHeight();
  const bool tall = H > 330;
  const float bottom = tall ? 102.0f : 94.0f;
  g.d = tall ? 34.0f : 30.0f;
  g.macro_d = tall ? 40.0f : 32.0f;
  const float upper = R.Max.y - bottom - 6;
  const bool narrow = W < 700;
  g.cards = narrow ? 1 : 3;
  const float fw = narrow ? (W - 6) * 0.42f : std::clamp(W * 0.26f, 200.0f, 320.0f);
  const float cw = (W - fw - 6 - 6 * static_cast<float>(g.cards - 1)) / static_cast<float>(g.cards);
  for (size_t c = 0; c < g.cards; ++c) {
    const float left = R.Min.x + (cw + 6) * static_cast<float>(c);
    g.osc[c] = ImRect(left, R.Min.y, left + cw, upper);
  }
  g.filter = ImRect(R.Max.x - fw, R.Min.y, R.Max.x, upper);
  const float amp_w = narrow ? 0.0f : std::min(W * 0.42f, 520.0f);
  g.amp = ImRect(R.Max.x - amp_w, R.Max.y - bottom, R.Max.x, R.Max.y);
  g.macros = ImRect(R.Min.x, R.Max.y - bottom, narrow ? R.Max.x : R.Max.x - amp_w - 6, R.Max.y);
  return g;
}

void ulvo_macros(const ViewArgs& v, float diameter) {
  const ImRect& R = v.rect;
  const float cell = R.GetWidth() / 4;
  // Allows one character per 6.6 points of cell: a width of 120 gives cells of 30 and 4
  // characters. The floor at zero is needed because converting a negative float to size_t is
  // undefined.
  const size_t limit = static_cast<size_t>(std::max(0.0f, std::floor(cell / 6.6f)));
  for (size_t k = 0; k < 4; ++k)
    bound::knob(v, row("macro1") + k, ImVec2(R.Min.x + cell * (static_cast<float>(k) + 0.5f), R.Min.y + diameter / 2 + 2),
                diameter, macro_caption(v, k, "MACRO " + std::to_string(k + 1), limit), MACRO);
}

void ulvo_compact(const ViewArgs& v) {
  // At exactly 236 points the cards are still used, with an upper row 236 - 94 - 6 = 136 high.
  if (v.rect.GetHeight() < 236)
    strip(v);
  else
    compact(v);
}

}  // namespace plenvor::panels::ulvo
