// The SYNTH view: three oscillators with sub and noise on top, the filters, amp and an effects
// summary in the middle, the macros and the live sources below, in the order the sound flows.
#include <algorithm>
#include <cmath>
#include <string>

#include "dsp/ulvo/recipes.h"
#include "dsp/ulvo/tables.h"
#include "kit/buttons.h"
#include "kit/paint.h"
#include "text/case.h"
#include "ui/response.h"
#include "ulvo/derived.h"
#include "ulvo/style/paint.h"
#include "ulvo/synth/synth_layout.h"
#include "ulvo/display.h"
#include "ulvo/synth/synth_parts.h"
#include "ulvo/views/bound.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;
using bound::row;

// Row distance between oscillators; table_index and lead_osc write the same 18 by hand, so all
// must change together.
constexpr size_t OSC_STRIDE = 18;

ViewArgs in(const ViewArgs& v, const ImRect& r) { return ViewArgs{v.host, v.ui, v.state, r, v.track, v.snapshot, v.live}; }

// The table box: category, clipped name, tooltip; a click opens the picker for the oscillator.
void table_box(const ViewArgs& v, const ImRect& box, size_t osc, bool on) {
  ui::Ui& ui = v.ui;
  const size_t table = table_index(v.host, osc);
  const ui::Response r = ui::interact(ui, box, ui.make_id("ulvo_table", v.snapshot.id, osc), ui::CLICK);
  kit::fill(ui.painter, box, 4, r.hovered ? FACE_HOT : FACE);
  kit::stroke_inside(ui.painter, box, 4, 1, LINE);
  float text_right = box.Max.x - 6;
  // The category appears only above 170 px; it then moves the name's right limit to 6 px before
  // itself, so a long name is clipped and does not run into it.
  if (box.GetWidth() > 170) {
    const ImRect cat = spaced(ui.cx, ui.painter, RIGHT_MIDDLE, text::to_upper(table_category(table)), DIM,
                              ImVec2(box.Max.x - 8, box.GetCenter().y), CAPS_SIZE, CAPS_SPACING);
    text_right = cat.Min.x - 6;
  }
  widgets::text_clipped(ui.cx, ui.painter, ImRect(box.Min.x + 8, box.Min.y, text_right, box.Max.y),
                        table_name(v.state, table), on ? BRIGHT : TEXT, 11.5f);
  ui::tooltip(ui, r, std::string(table_about(table)) + "\nClick to choose a wavetable");
  if (r.clicked) open_picker(v.state, osc);
}

// Stacks the card from the picture's bottom edge p: the main knobs, a second knob row if the card
// is tall, and pitch_row on the last 22 px. Row numbers are osc1 rows plus o, so the third
// oscillator works at offset 36.
void osc_card(const ViewArgs& v, size_t i) {
  ui::Ui& ui = v.ui;
  const ImRect& K = v.rect;
  const size_t o = OSC_STRIDE * i;
  const bool on = v.host.model(bound::ref(row("osc1_on") + o)) > 0.5;
  const Rgba accent = on ? OSC_COLOURS[i] : DIM;
  const ImRect inner = section(ui.cx, ui.painter, K, "01", "", accent);
  const float x = K.Min.x, t = K.Min.y, r = K.Max.x;
  bound::lamp(v, ImRect(x + 29, t + 5, x + 47, t + 23), row("osc1_on") + o, OSC_COLOURS[i]);
  spaced(ui.cx, ui.painter, LEFT_MIDDLE, "OSC " + std::to_string(i + 1), on ? BRIGHT : DIM, ImVec2(x + 50, t + 14), 9.5f,
         CAPS_SPACING);
  const ImRect box = table_box_rect(K);
  table_box(v, box, i, on);
  // Starting 6 px after the table box, it fills the 80 or 64 px that table_box_rect kept free.
  bound::drop(v, ImRect(box.Max.x + 6, t + 3, r - 10, t + 25), row("osc1_route") + o, BRIGHT);

  const float w = inner.GetWidth(), h = inner.GetHeight();
  // Both s and tall repeat the sums in osc_picture and must stay equal to them, or the rows below
  // would no longer fit the space it leaves. A content width of 340 gives s = 51, and the second
  // row then needs more than 252 px of height.
  const float s = std::clamp(w / 4 - 34, 40.0f, 54.0f);
  const bool tall = h > 2 * s + 150;
  const float p = osc_picture(inner).Max.y;
  ulvo_swells(v.host, v.ui, v.state, v.live, osc_picture(inner), v.snapshot, i, accent, on);
  const double unison = v.host.model(bound::ref(row("osc1_unison") + o));
  if (unison > 1)
    spaced(ui.cx, ui.painter, RIGHT_MIDDLE, std::to_string(static_cast<int>(unison)) + " VOICES", a(accent, 229.0f / 255),
           ImVec2(inner.Max.x - 8, inner.Min.y + 10), CAPS_SIZE, CAPS_SPACING);
  const float cell = w / 4, cy = p + 8 + s / 2, small = std::round(0.8f * s);
  const size_t first[] = {row("osc1_pos"), row("osc1_unison"), row("osc1_detune"), row("osc1_level")};
  constexpr std::string_view CAPS[] = {"POSITION", "UNISON", "DETUNE", "LEVEL"};
  for (size_t k = 0; k < 4; ++k)
    bound::knob(v, first[k] + o, ImVec2(inner.Min.x + cell * (static_cast<float>(k) + 0.5f), cy), k == 0 ? s : small,
                CAPS[k], accent);
  // The first row ends at p + s + 8 and these 28 px knobs begin at p + s + 45, leaving 37 px
  // between them for captions.
  if (tall) {
    const std::pair<size_t, std::string_view> second[] = {{row("osc1_width") + o, "WIDTH"},
                                                          {row("osc1_blend") + o, "BLEND"},
                                                          {row("osc1_warp_amt") + o, "WARP"},
                                                          {row("osc1_pan") + o, "PAN"},
                                                          {row("osc1_phase") + o, "PHASE"}};
    const float c5 = std::min(w / 5, 74.0f), start = inner.GetCenter().x - c5 * 2.5f;
    for (size_t k = 0; k < 5; ++k)
      bound::knob(v, second[k].first, ImVec2(start + c5 * (static_cast<float>(k) + 0.5f), p + s + 59), 28,
                  second[k].second, a(accent, 216.0f / 255));
  }
  pitch_row(v, inner, o);
}

// Sub or noise: lamp, title, a dropdown, two knobs and the route.
struct SmallCard {
  // These are full row numbers with no offset to add. ulvo_synth fills the struct by position, so
  // reordering fields means reordering its lists too.
  size_t on, choice, level, second, route;
  std::string_view title, second_caption;
  Rgba lit, lamp;
  // Measured from the card's left edge to clear the title: 86 for SUB, 100 for the longer NOISE.
  float choice_left;
};

void small_card(const ViewArgs& v, const SmallCard& c) {
  ui::Ui& ui = v.ui;
  const ImRect& K = v.rect;
  const bool on = v.host.model(bound::ref(c.on)) > 0.5;
  const Rgba accent = on ? c.lit : DIM;
  const ImRect inner = section(ui.cx, ui.painter, K, "01", "", accent);
  const float x = K.Min.x, t = K.Min.y;
  bound::lamp(v, ImRect(x + 29, t + 5, x + 47, t + 23), c.on, c.lamp);
  spaced(ui.cx, ui.painter, LEFT_MIDDLE, c.title, on ? BRIGHT : DIM, ImVec2(x + 50, t + 14), 9.5f, CAPS_SPACING);
  bound::drop(v, ImRect(x + c.choice_left, t + 3, K.Max.x - 10, t + 25), c.choice, BRIGHT);
  const float h = inner.GetHeight(), w = inner.GetWidth();
  // A content height of 95 gives knobs of 33; cells are size + 46 wide unless half the card is
  // less.
  const float size = std::clamp(h - 62, 26.0f, 40.0f), cell = std::min(w / 2, size + 46);
  const float cy = inner.Min.y + size / 2 + 7, start = inner.GetCenter().x - cell;
  bound::knob(v, c.level, ImVec2(start + cell * 0.5f, cy), size, "LEVEL", accent);
  bound::knob(v, c.second, ImVec2(start + cell * 1.5f, cy), size, c.second_caption, accent);
  // Low cards leave out the route line. With size clamped as above, the limit comes to a content
  // height of 86 px.
  if (h > size + 60) {
    widgets::text(ui.cx, ui.painter, ImVec2(inner.Min.x, inner.Max.y - 10), {widgets::Align::Start, widgets::Align::Centre},
                  "TO", 8.8f, DIM);
    bound::drop(v, ImRect(inner.Min.x + 26, inner.Max.y - 20, inner.Max.x, inner.Max.y), c.route, BRIGHT);
  }
}

void flow_marks(ImDrawList* p, const SynthGrid& g, const ImRect& body) {
  const Rgba mark = a(ACCENT, 178.0f / 255);
  const float mid_top = g.filter.Min.y;
  flow_down(p, mark, ImVec2((g.filter.Min.x + g.filter.Max.x) / 2, g.r1 + 6));
  flow(p, mark, ImVec2(g.filter.Max.x + 6, mid_top + 14));
  flow(p, mark, ImVec2(g.amp.Max.x + 6, mid_top + 14));
  const float y = (body.Min.y + g.r1) / 2 - 30;
  // Starts at 1 because each plus sign stands in the 10 px gap to the left of its card, and the
  // first oscillator has no such gap.
  for (size_t i = 1; i < 3; ++i) {
    const float x = g.osc[i].Min.x - 5;
    const ImVec2 hz[] = {ImVec2(x - 3, y), ImVec2(x + 3, y)};
    const ImVec2 vt[] = {ImVec2(x, y - 3), ImVec2(x, y + 3)};
    polyline(p, hz, DIM, 1.2f);
    polyline(p, vt, DIM, 1.2f);
  }
}

}  // namespace

// Heights are settled from the bottom row first, then the top row as 0.56 of the rest, and the
// middle row gets what remains. A body 620 px high gives bottom 114, top 272 and middle 214, plus
// two gaps of 10.
SynthGrid synth_grid(const ImRect& body) {
  const float x0 = body.Min.x, y0 = body.Min.y, x1 = body.Max.x, y1 = body.Max.y;
  const float W = x1 - x0, H = y1 - y0;
  SynthGrid g;
  g.bottom = std::clamp((H - 20) * 0.19f, 112.0f, 140.0f);
  g.r1 = y0 + std::round((H - 20 - g.bottom) * 0.56f);
  // The 30 is three gaps. A width of 1200 gives a right column of 162 and oscillator cards of 336.
  const float Rw = std::clamp(W * 0.135f, 160.0f, 210.0f), Ow = (W - Rw - 30) / 3;
  for (size_t i = 0; i < 3; ++i) {
    const float left = x0 + (Ow + 10) * static_cast<float>(i);
    g.osc[i] = ImRect(left, y0, left + Ow, g.r1);
  }
  g.sub = ImRect(x1 - Rw, y0, x1, y0 + (g.r1 - y0 - 10) / 2);
  g.noise = ImRect(x1 - Rw, g.sub.Max.y + 10, x1, g.r1);
  const float mt = g.r1 + 10, mb = y1 - g.bottom - 10;
  // Filter and amp take 0.385 and 0.375 of the width less two gaps; the effects card runs to the
  // right edge and so takes the remaining 0.24.
  const float xf = x0 + (W - 20) * 0.385f, xa = xf + 10 + (W - 20) * 0.375f;
  g.filter = ImRect(x0, mt, xf, mb);
  g.amp = ImRect(xf + 10, mt, xa, mb);
  g.fx = ImRect(xa + 10, mt, x1, mb);
  const float xm = x0 + (W - 10) * 0.42f;
  g.macros = ImRect(x0, y1 - g.bottom, xm, y1);
  g.mod = ImRect(xm + 10, y1 - g.bottom, x1, y1);
  return g;
}

// The picture gets what the controls leave: s + 62 px go to the main knobs and the pitch line, 60
// more to the second knob row. A low card can make the height negative, which synth_fits turns
// down.
ImRect osc_picture(const ImRect& inner) {
  const float s = std::clamp(inner.GetWidth() / 4 - 34, 40.0f, 54.0f);
  const bool tall = inner.GetHeight() > 2 * s + 150;
  return ImRect(inner.Min, ImVec2(inner.Max.x, inner.Max.y - (s + 62) - (tall ? 60.0f : 0.0f)));
}

ImRect filter_curve_area(const ImRect& inner) {
  const float s = std::clamp(inner.GetHeight() * 0.24f, 40.0f, 56.0f);
  return ImRect(inner.Min, ImVec2(inner.Max.x, inner.Max.y - (s + 36)));
}

ImRect amp_graph_area(const ImRect& inner) {
  const float s = std::clamp(inner.GetHeight() * 0.22f, 36.0f, 46.0f);
  return ImRect(inner.Min, ImVec2(inner.Max.x, inner.Max.y - (s + 36)));
}

// A card 340 wide gives a box of 340 - 100 - 80 - 16 = 144.
ImRect table_box_rect(const ImRect& card) {
  const float q = card.GetWidth() > 330 ? 80.0f : 64.0f;
  return ImRect(card.Min.x + 100, card.Min.y + 3, card.Max.x - q - 16, card.Min.y + 25);
}

// Measures with the same functions the cards draw with, so the answer matches the real layout. One
// oscillator is enough, as all three have the same size.
bool synth_fits(const ImRect& body) {
  const SynthGrid g = synth_grid(body);
  const ImRect pictures[] = {osc_picture(section_inner(g.osc[0])), filter_curve_area(section_inner(g.filter)),
                             amp_graph_area(section_inner(g.amp))};
  // Written as a negated >= so that a NaN height is refused too.
  for (const ImRect& p : pictures)
    if (!(p.GetHeight() >= MIN_PICTURE_HEIGHT)) return false;
  return table_box_rect(g.osc[0]).GetWidth() >= MIN_TABLE_BOX_WIDTH;
}

// The grid is computed once and each card gets its own rectangle from it. The flow marks go last,
// so they lie over whatever the cards drew.
void ulvo_synth(const ViewArgs& v) {
  const SynthGrid g = synth_grid(v.rect);
  for (size_t i = 0; i < 3; ++i) osc_card(in(v, g.osc[i]), i);
  small_card(in(v, g.sub), {row("sub_on"), row("sub_shape"), row("sub_level"), row("sub_octave"), row("sub_route"), "SUB",
                            "OCTAVE", PALE, PALE, 86});
  small_card(in(v, g.noise), {row("noise_on"), row("noise_type"), row("noise_level"), row("noise_color"),
                              row("noise_route"), "NOISE", "COLOUR", TEXT, BRIGHT, 100});
  filter_card(in(v, g.filter));
  amp_card(in(v, g.amp));
  fx_card(in(v, g.fx));
  macros_card(in(v, g.macros));
  mod_card(in(v, g.mod));
  flow_marks(v.ui.painter, g, v.rect);
}

}  // namespace plenvor::panels::ulvo
