// The full layout's MODULATION card: two LFOs and six rows of the modulation matrix.
#include <algorithm>

#include "dsp/tap.h"
#include "kavra/draw.h"
#include "kavra/full_layout.h"
#include "kit/dropdown.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "param/drag_maps.h"

namespace plenvor::panels::kavra {

namespace {

// `pick` sends the position in the list as the parameter's value, so this order, like that of the
// lists below, must match the parameter's steps.
constexpr std::string_view SHAPES[] = {"Tri", "Sq", "Up", "Down", "Sine", "S&H", "Rand"};
// "off" has to stay first: `lfo_row` shows the rate knob only for index 0.
constexpr std::string_view SYNCS[] = {"off",  "4/1", "2/1",  "1/1", "1/2",  "1/4d", "1/4",
                                      "1/4t", "1/8d", "1/8", "1/8t", "1/16", "1/16t", "1/32"};
// The dash at index 0, here and in the destinations, stands for no connection; `matrix_row` tests
// for it.
constexpr std::string_view SOURCES[] = {"\xE2\x80\x94", "LFO 1", "LFO 2", "Osc 3", "F.Env", "A.Env",
                                        "Noise",        "Vel",   "Key",   "Wheel", "Touch"};
constexpr std::string_view DESTINATIONS[] = {"\xE2\x80\x94", "Pitch", "Osc 2", "Cutoff", "Res",
                                             "Wave",         "PWM",   "Amp",   "Drive"};

// An LFO's parameters, with `slot` as the index its meter is read from in the tap.
struct Lfo {
  ParamRef shape, sync, rate, retrig;
  size_t slot;
};
const Lfo LFOS[2] = {{kp("lfo1_shape"), kp("lfo1_sync"), kp("lfo1_rate"), kp("lfo1_retrig"), 11},
                     {kp("lfo2_shape"), kp("lfo2_sync"), kp("lfo2_rate"), kp("lfo2_retrig"), 12}};

struct Route {
  ParamRef src, dst, amount, wheel;
};
const Route ROUTES[6] = {
    {kp("mod1_src"), kp("mod1_dst"), kp("mod1_amount"), kp("mod1_wheel")},
    {kp("mod2_src"), kp("mod2_dst"), kp("mod2_amount"), kp("mod2_wheel")},
    {kp("mod3_src"), kp("mod3_dst"), kp("mod3_amount"), kp("mod3_wheel")},
    {kp("mod4_src"), kp("mod4_dst"), kp("mod4_amount"), kp("mod4_wheel")},
    {kp("mod5_src"), kp("mod5_dst"), kp("mod5_amount"), kp("mod5_wheel")},
    {kp("mod6_src"), kp("mod6_dst"), kp("mod6_amount"), kp("mod6_wheel")},
};

// A drop-down bound to a stepped parameter; a pick sends its index.
void pick(host::PanelHost& host, ui::Ui& ui, const ImRect& r, ImGuiID id, ParamRef param,
          std::span<const std::string_view> items) {
  // The selection comes from the host's model, not the snapshot, and is rounded to an index;
  // nothing is sent unless the drop-down returns a pick.
  if (const auto i = kit::dropdown(ui, r, id, items, seg_index(host.model(param))))
    sset(host, param, static_cast<double>(*i));
}

void lfo_row(host::PanelHost& host, ui::Ui& ui, const ImRect& c, size_t n, const model::Plugin& snapshot,
             const dsp::FxTap* tap) {
  const Lfo& lfo = LFOS[n];
  // Rows are 56 high and 60 apart, so the second ends at 116, 10 points above the matrix, which
  // starts at 126.
  const float y = c.Min.y + 60 * static_cast<float>(n), x0 = c.Min.x, x1 = c.Max.x;
  ImDrawList* p = ui.painter;
  kit::fill(p, ImRect(x0, y, x1, y + 56), 5, WELL);
  // Without a tap the level is 0, which leaves the dot resting in the middle of its lamp.
  const float v = tap ? tap->meter(lfo.slot) : 0.0f;
  // The lamp's opacity follows the level: 0.1 at -1, 0.225 at 0 and 0.35 at 1.
  p->AddCircleFilled(ImVec2(x0 + 16, y + 28), 9, im(kavra::alpha(PINK, std::clamp(0.1f + 0.25f * (0.5f * v + 0.5f), 0.0f, 1.0f))));
  // Screen y grows downward, so the offset is subtracted and a level of 1 lifts the dot by 7
  // points.
  p->AddCircleFilled(ImVec2(x0 + 16, y + 28 - 7 * v), 2.6f, im(PINK));
  widgets::caps(ui.cx, p, ImVec2(x0 + 32, y + 11), AT_LEFT, n == 0 ? "LFO 1" : "LFO 2", TEXT);
  pick(host, ui, ImRect(x0 + 32, y + 22, x0 + 102, y + 44), ui.make_id("sf_lfo_shape", n), lfo.shape, SHAPES);
  pick(host, ui, ImRect(x0 + 108, y + 22, x0 + 170, y + 44), ui.make_id("sf_lfo_sync", n), lfo.sync, SYNCS);
  // The free rate can be set only with sync off; with a note division chosen the knob is neither
  // drawn nor able to take a drag.
  if (seg_index(host.model(lfo.sync)) == 0)
    skn(host, ui, snapshot, lfo.rate, "RATE", PINK, ImVec2(x1 - 62, y + 24), 30);
  slamp(host, ui, ImRect(x1 - 40, y + 19, x1 - 4, y + 37), snapshot, lfo.retrig, "R", PINK);
}

// Handles input before painting; the amount is signed, and its fill grows from the middle of the
// bar to the left or the right.
void amount_bar(host::PanelHost& host, ui::Ui& ui, const ImRect& bar, size_t j, ParamRef amount, Rgba colour) {
  const ui::Response r = ui::interact(ui, bar, ui.make_id("sf_mamt", j), ui::CLICK_AND_DRAG);
  const float w = bar.GetWidth();
  const double a = param::drag_param(host, ui, r, amount,
                                     param::while_dragged(r, [&] { return param::sf_modulation_map(w); }));
  // Resets to 0, no modulation, rather than reading the parameter's default.
  if (ui::double_clicked(ui, r)) sset(host, amount, 0);
  ImDrawList* p = ui.painter;
  kit::fill(p, bar, 3, WELL);
  // On a bar from 0 to 100 an amount of -0.5 puts `end` at 25, and the min and max below order the
  // edges so the fill runs from 25 to 50.
  const float mid = (bar.Min.x + bar.Max.x) / 2, end = mid + static_cast<float>(a) * w / 2;
  if (a != 0) kit::fill(p, ImRect(std::min(mid, end), bar.Min.y + 2, std::max(mid, end), bar.Max.y - 2), 2, colour);
  // Drawn after the fill so that the zero mark stays visible at its edge.
  p->AddLine(ImVec2(mid, bar.Min.y), ImVec2(mid, bar.Max.y), im(BORDER), 1);
  if (r.hovered || r.dragged)
    widgets::num(ui.cx, p, bar.GetCenter(), AT_CENTRE, kit::fixed(a * 100, 0, true) + "%", 9, BRIGHT);
}

void wheel_switch(host::PanelHost& host, ui::Ui& ui, const ImRect& s, float cy, size_t j, ParamRef wheel) {
  const ui::Response r = ui::interact(ui, s, ui.make_id("sf_mw", j), ui::CLICK);
  // Read once for both the picture and the click, so a click sends the opposite of the state
  // painted in this frame.
  const bool on = host.model(wheel) > 0.5;
  ImDrawList* p = ui.painter;
  kit::fill(p, s, 4, r.hovered ? HOVER : WELL);
  kit::stroke_inside(p, s, 4, 1, on ? theme::rgb(0x9B, 0x6C, 0x4A) : BORDER);
  const ImVec2 dot(s.Max.x - 15, cy);
  if (on) p->AddCircleFilled(dot, 5, im(COPPER, 63));
  p->AddCircleFilled(dot, 2.8f, im(on ? COPPER : DIM));
  widgets::caps(ui.cx, p, ImVec2(s.Max.x - 6, cy), AT_RIGHT, "W", on ? COPPER : MUTED);
  if (r.hovered) ui::tooltip(ui, r, "Depth follows the mod wheel");
  if (r.clicked) sset(host, wheel, on ? 0.0 : 1.0);
}

void matrix_row(host::PanelHost& host, ui::Ui& ui, const ImRect& c, size_t j, float q) {
  const Route& route = ROUTES[j];
  // Each row fills its pitch q less 4 points, which form the gap to the next; cy centres the arrow
  // and the switch's lamp.
  const float y = c.Min.y + 126 + q * static_cast<float>(j), b = y + q - 4, cy = (y + b) / 2;
  // With a content width of 300, ws is 81: the source spans 0 to 81, the destination 101 to 182,
  // the amount 188 to 272 and the wheel switch 276 to 300.
  const float ws = std::max(0.27f * c.GetWidth(), 64.0f);
  pick(host, ui, ImRect(c.Min.x, y, c.Min.x + ws, b), ui.make_id("sf_msrc", j), route.src, SOURCES);
  // A row is coloured only when it has a source, a destination and an amount other than 0;
  // otherwise its arrow and bar are muted, though its controls still work.
  const bool active = host.model(route.amount) != 0 && seg_index(host.model(route.src)) != 0 &&
                      seg_index(host.model(route.dst)) != 0;
  const Rgba colour = active ? PINK : MUTED;
  widgets::text(ui.cx, ui.painter, ImVec2(c.Min.x + ws + 7, cy), AT_LEFT, "\xE2\x86\x92", 11, colour);
  const float dr = c.Min.x + 2 * ws + 20;
  pick(host, ui, ImRect(c.Min.x + ws + 20, y, dr, b), ui.make_id("sf_mdst", j), route.dst, DESTINATIONS);
  amount_bar(host, ui, ImRect(dr + 6, y + 3, c.Max.x - 28, y + q - 7), j, route.amount, colour);
  wheel_switch(host, ui, ImRect(c.Max.x - 24, y, c.Max.x, b), cy, j, route.wheel);
}

}  // namespace

void modulation_card(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                     const dsp::FxTap* tap) {
  const ImRect c = card(ui, rect, "MODULATION", PINK);
  for (size_t n = 0; n < 2; ++n) lfo_row(host, ui, c, n, snapshot, tap);
  // The six rows share the height under the LFOs, but none gets more than 26: a content height of
  // 252 gives 21 each, while at 400 the cap holds and the rest stays empty.
  const float q = std::min((c.GetHeight() - 126) / 6, 26.0f);
  for (size_t j = 0; j < 6; ++j) matrix_row(host, ui, c, j, q);
}

}  // namespace plenvor::panels::kavra
