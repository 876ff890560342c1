/*
 * Draws one frame of the drum kit's editor and sends the kit choice to the host. The accent is
 * settled first, then the layout, which the pads, selector and knob rows all take their rectangles
 * from. Pad light is the one state carried between frames: it lives in the view, is raised by the
 * tap's meters and fades with each call of the panel.
 */
#include "fx/drums/drums_panel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "dsp/drums/drums_params.h"
#include "dsp/drums/pads.h"
#include "dsp/param_ref.h"
#include "dsp/tap.h"
#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::drums {

namespace {

// Resolves a parameter name against the drum table at compile time, so no lookup by name is left
// for the frame.
consteval dsp::ParamRef drums(std::string_view name) {
  return dsp::param_ref(dsp::drums::DRUMS_PARAMS, name);
}

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba DIM = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba AMBER = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba PAD = rgb(0x2A, 0x2E, 0x33);
constexpr theme::Rgba PAD_EDGE = rgb(0x0A, 0x0B, 0x0C);
constexpr theme::Rgba SEPARATOR = rgb(0x2C, 0x30, 0x35);
constexpr theme::Rgba LIGHT_TEXT = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba DARK_TEXT = rgb(0x17, 0x14, 0x0E);
constexpr theme::Rgba LEVELS = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
// Share of a pad's light that remains after one frame without a higher level.
constexpr float FADE = 0.86f;

constexpr std::string_view KITS[] = {"Studio", "Deep", "Electro", "Dusty"};
constexpr std::array<std::pair<dsp::ParamRef, std::string_view>, 5> SOUND{{
    {drums("tune_st"), "TUNE"},
    {drums("decay"), "DECAY"},
    {drums("tone"), "TONE"},
    {drums("drive"), "DRIVE"},
    {drums("gain_db"), "LEVEL"},
}};
constexpr std::array<std::pair<dsp::ParamRef, std::string_view>, 6> GROUPS{{
    {drums("kick_db"), "KICK"},
    {drums("snare_db"), "SNARE"},
    {drums("hats_db"), "HATS"},
    {drums("toms_db"), "TOMS"},
    {drums("cymbals_db"), "CYMBALS"},
    {drums("perc_db"), "PERC"},
}};

// The light is amplified before use: it saturates at a glow of about 0.45, and the text turns dark
// above a glow of 0.25, where the fill has become bright.
void pad(ui::Ui& ui, const ImRect& r, const dsp::drums::Pad& info, float glow, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  const float b = std::clamp(2.2f * glow, 0.0f, 1.0f);
  kit::fill(p, r, 3, theme::toward(PAD, accent, 0.1f + 0.75f * b));
  kit::stroke_inside(p, r, 3, 1, theme::toward(PAD_EDGE, accent, 0.25f + 0.5f * b));
  const bool lit = b > 0.55f;
  // A pad under 30 points high has no room for two lines, so it shows the name alone, without the
  // note.
  if (r.GetHeight() < 30) {
    widgets::text_clipped(ui.cx, p, ImRect(r.Min.x + 5, r.Min.y, r.Max.x - 5, r.Max.y), info.name,
                          lit ? DARK_TEXT : LIGHT_TEXT, 10.5f);
    return;
  }
  widgets::text_clipped(ui.cx, p, ImRect(r.Min.x + 6, r.Min.y + 2, r.Max.x - 3, r.Min.y + 20), info.name,
                        lit ? DARK_TEXT : LIGHT_TEXT, 11);
  widgets::num(ui.cx, p, ImVec2(r.Min.x + 6, r.Max.y - 9), LEFT_CENTRE, kit::note_name(info.note), 9,
               lit ? DARK_TEXT : DIM);
}

}  // namespace

// The mix is the share of the way to white that brings the luminance to 0.52. At 0.2 it is 0.32 /
// 0.8 = 0.4, and 0.2 + 0.4 * 0.8 gives 0.52.
theme::Rgba legible(theme::Rgba c) {
  const double l = (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255;
  if (l >= 0.52) return c;
  const double t = std::clamp((0.52 - l) / std::max(1 - l, 0.01), 0.0, 0.7);
  return theme::toward(c, WHITE, static_cast<float>(t));
}

theme::Rgba drums_accent(host::PanelHost& host, bool dimmed) {
  // The grey is returned before the host is asked and is not lightened.
  if (dimmed) return DIM;
  const std::optional<json::Value> answer = host.hook("track_color", json::Value());
  const theme::Rgba c = answer && answer->is_string() ? theme::hex(answer->get_ref<const std::string&>()) : AMBER;
  return legible(c);
}

DrumsLayout drums_layout(const ImRect& r) {
  DrumsLayout l{};
  l.hb = std::clamp(0.52f * r.GetHeight(), 150.0f, 200.0f);
  l.well = ImRect(r.Min.x + 10, r.Min.y + 10, r.Max.x - 10, r.Max.y - l.hb - 6);
  const ImRect& w = l.well;
  l.kit = ImRect(w.Min.x + 40, w.Min.y + 7, std::min(w.Min.x + 344, w.Max.x - 8), w.Min.y + 27);
  const ImRect g(w.Min.x + 8, w.Min.y + 36, w.Max.x - 8, w.Max.y - 8);
  const float cw = g.GetWidth() / 6, ch = g.GetHeight() / 2;
  for (size_t i = 0; i < l.pads.size(); ++i) {
    // Pads 0 to 5 fill the bottom row from the left and 6 to 11 the top one, as i / 6 is a
    // whole-number division.
    const float x = g.Min.x + cw * static_cast<float>(i % 6), y = g.Min.y + ch * static_cast<float>(1 - i / 6);
    l.pads[i] = ImRect(x + 2.5f, y + 2.5f, x + cw - 2.5f, y + ch - 2.5f);
  }
  // Height left for the knobs of both rows once 80 points are set aside for the rest. With a rect
  // 300 high, hb is 156 and the well ends at 138, so a is 66, split into about 37 and 29.
  const float a = r.Max.y - 4 - (w.Max.y + 12) - 80;
  l.k1 = std::clamp(0.56f * a, 24.0f, 44.0f);
  l.k2 = std::clamp(a - l.k1, 20.0f, 34.0f);
  l.row1 = ImRect(w.Min.x, w.Max.y + 12, w.Max.x, w.Max.y + 12 + l.k1);
  const float y2 = w.Max.y + 12 + l.k1 + 44;
  l.row2 = ImRect(w.Min.x, y2, w.Max.x, y2 + l.k2);
  return l;
}

float next_glow(float glow, float level) { return std::max(level, FADE * glow); }

void drums_panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, bool dimmed, FxView& view) {
  ImDrawList* p = ui.painter;
  const theme::Rgba accent = drums_accent(host, dimmed);
  const DrumsLayout l = drums_layout(rect);
  const ImRect& w = l.well;
  kit::well(p, w);
  widgets::caps(ui.cx, p, ImVec2(w.Min.x + 10, w.Min.y + 17), LEFT_CENTRE, "KIT", DIM);
  // The stored value is rounded to a whole kit index and held at 0 or above before the cast,
  // because a negative double has no valid unsigned form.
  const auto selected = static_cast<size_t>(std::max(kit::round_half_away(host.model(drums("kit"))), 0.0));
  if (const auto pick = kit::segmented(ui, l.kit, ui.make_id("seg", "plugin", "kit"), KITS, selected, accent))
    host.send(drums("kit"), static_cast<double>(*pick), std::nullopt);
  for (size_t i = 0; i < l.pads.size(); ++i) {
    // Without a tap the level counts as 0, so lit pads fade out instead of freezing. The light is
    // updated before the pad is painted with it.
    view.glow[i] = next_glow(view.glow[i], view.tap ? view.tap->meter(i) : 0.0f);
    pad(ui, l.pads[i], dsp::drums::PAD_TABLE[i], view.glow[i], accent);
  }
  kit::well_frame(p, w);
  param::knob_row(host, ui, l.row1, SOUND, accent, l.k1);
  p->AddLine(ImVec2(w.Min.x, l.row2.Min.y - 6), ImVec2(w.Max.x, l.row2.Min.y - 6), theme::to_im(SEPARATOR), 1);
  param::knob_row(host, ui, l.row2, GROUPS, LEVELS, l.k2);
}

}  // namespace plenvor::panels::fx::drums
