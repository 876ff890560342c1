/*
 * Draws the kit bus card and the mic mixer from the panel state passed in on each call, keeping
 * nothing between calls. tn_kitcard lays out three rows at fixed heights, taking parameter,
 * caption and text format from the tables BUS, EQ and FEEL_ROW; the first two rows use
 * tn_kit_knob, the last the general parameter knob. tn_micmixer splits its width into one column
 * per mic and changes values only through host commands, so a new mute shows once the state
 * carries it.
 */
#include "tonnell/kit_card.h"

#include <algorithm>
#include <array>
#include <string>

#include "dsp/tonnell/tonnell_params.h"
#include "kit/choice.h"
#include "kit/meters.h"
#include "kit/pixel_grid.h"
#include "param/controls.h"
#include "tonnell/knobs.h"
#include "tonnell/paint.h"
#include "tonnell/values.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tonnell {
namespace {

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba AMBER = rgb(0xF2, 0xB5, 0x44);
constexpr theme::Rgba DIM = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba FEEL = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba GR = rgb(0xE0, 0x6A, 0x4A);
constexpr theme::Rgba MUTE = rgb(0xC9, 0x7A, 0x3A);
constexpr theme::Rgba PRIMARY = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba STROKE = rgb(0x1E, 0x21, 0x26);

struct KitKnob {
  dsp::ParamRef param;
  std::string_view caption;
  KitFormat format;
};

// The level must stay first: tn_kitcard goes by index 0 to keep that knob amber in raw mode. The
// row's column width also divides by this table's seven entries.
constexpr std::array<KitKnob, 7> BUS = {{
    {kit_param("level_db"), "LEVEL", fmt_level},
    {kit_param("glue"), "GLUE", fmt_off_percent},
    {kit_param("parallel"), "PARALLEL", fmt_off_percent},
    {kit_param("bus_drive"), "CLIP", fmt_off_percent},
    {kit_param("room"), "ROOM", fmt_off_percent},
    {kit_param("room_size"), "SIZE", fmt_percent},
    {kit_param("room_decay_s"), "TAIL", fmt_seconds},
}};
constexpr std::array<KitKnob, 4> EQ = {{
    {kit_param("bus_low_db"), "LOW 90", fmt_level},
    {kit_param("bus_mid_db"), "MID 450", fmt_level},
    {kit_param("bus_presence_db"), "PRES 3.5K", fmt_level},
    {kit_param("bus_air_db"), "AIR 10K", fmt_level},
}};
constexpr std::array<KitKnob, 4> FEEL_ROW = {{
    {kit_param("humanize_ms"), "LOOSEN", fmt_loosen},
    {kit_param("humanize_vel"), "VARY VEL", fmt_vary_vel},
    {kit_param("layer_xfade"), "X-FADE", fmt_xfade},
    {kit_param("polyphony"), "VOICES", fmt_voices},
}};
constexpr dsp::ParamRef RR_MODE = kit_param("rr_mode");

void separator(ImDrawList* p, float a, float b, float y) { kit::line(p, ImVec2(a, y), ImVec2(b, y), theme::to_im(STROKE)); }

}  // namespace

void tn_kitcard(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& r, float gr) {
  ImDrawList* p = ui.painter;
  const bool raw = st.derived.view->plugin_state.raw;
  card(ui.cx, p, r, raw ? "KIT BUS  \xC2\xB7  BYPASSED IN RAW (LEVEL STAYS)" : "KIT BUS");
  const float y0 = r.Min.y, a = r.Min.x + 8, b = r.Max.x - 8, D = b - a;
  // Raw mode only dims the colour and changes the title; the knobs still take drags.
  const theme::Rgba bypassable = raw ? DIM : AMBER;

  // The 24 points held back at the right leave room for the gain reduction meter. For a card 500
  // wide, D is 484 and each column 460 / 7 = 65.7, so the first knob is centred 32.9 points from
  // a.
  const float s = (D - 24) / 7;
  for (size_t k = 0; k < BUS.size(); ++k)
    tn_kit_knob(host, ui, st, BUS[k].param, BUS[k].caption, ImVec2(a + s * (static_cast<float>(k) + 0.5f), y0 + 41), 30,
                k == 0 ? AMBER : bypassable, BUS[k].format);
  kit::gr_meter(p, ImRect(b - 10, y0 + 26, b - 2, y0 + 64), GR, gr, 12);
  widgets::caps(ui.cx, p, ImVec2(b - 6, y0 + 73), {Align::Centre, Align::Centre}, "GR", DIM);
  separator(p, a, b, y0 + 90);

  // The EQ takes the left 60 percent of the row and the round-robin choice the rest, after a gap
  // of 10. With D at 484 a column is 72.6 wide and the choice starts 300.4 points from a.
  const float e = 0.6f * D / 4;
  for (size_t k = 0; k < EQ.size(); ++k)
    tn_kit_knob(host, ui, st, EQ[k].param, EQ[k].caption, ImVec2(a + e * (static_cast<float>(k) + 0.5f), y0 + 111), 26,
                bypassable, EQ[k].format);
  const float rr = a + 0.6f * D + 10;
  widgets::caps(ui.cx, p, ImVec2(rr, y0 + 100), {Align::Start, Align::Centre}, "ROUND ROBINS", DIM);
  constexpr auto& MODES = dsp::tonnell::TONNELL_RR_MODE_NAMES;
  param::choice_param(host, ui, ImRect(rr, y0 + 110, b, y0 + 132), RR_MODE, MODES, AMBER);
  separator(p, a, b, y0 + 156);

  const float q = D / 4;
  for (size_t k = 0; k < FEEL_ROW.size(); ++k) {
    const KitFormat format = FEEL_ROW[k].format;
    param::knob_fmt(host, ui, FEEL_ROW[k].param, FEEL_ROW[k].caption, FEEL, [format](double x) { return format(x); },
                    a + q * (static_cast<float>(k) + 0.5f), y0 + 177, 24);
  }
}

// Takes 30 percent of the column, at most 38 and at most the band less 58, which covers the 26
// points above the knob and 32 below it for caption and value. The floor of 22 is applied last and
// wins: column 100 and band 90 give min(30, 38, 32) = 30, while band 70 leaves 12 and still gives
// 22.
float mixer_knob(float column, float band) { return std::max(std::min({0.3f * column, 38.0f, band - 58}), 22.0f); }

void tn_micmixer(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& r, std::string_view track) {
  const View& v = *st.derived.view;
  // Also guards the division by the number of mics below.
  if (!v.manifest || v.manifest->mics.size() < 2) return;
  const std::vector<std::string>& mics = v.manifest->mics;
  ImDrawList* p = ui.painter;
  card(ui.cx, p, r, "MIC MIXER  \xC2\xB7  " + std::to_string(mics.size()) + " MICS ON EVERY PAD");
  const float a = r.Min.x + 8, b = r.Max.x - 8;
  const float c = (b - a) / static_cast<float>(mics.size());
  const float t = r.Min.y + 24, h = r.Max.y - 6 - t;
  const float d = mixer_knob(c, h);
  for (size_t k = 0; k < mics.size(); ++k) {
    const std::string& mic = mics[k];
    const float X = a + c * static_cast<float>(k);
    if (k > 0) kit::line(p, ImVec2(X, t + 2), ImVec2(X, t + h - 2), theme::to_im(STROKE));
    // Without a mix calibration each mic starts from level 0, pan 0 and not muted.
    const state::MicValues base = v.base ? v.base->mic(mic) : state::MicValues{0.0, 0.0, 0.0};
    // Element 2 is the mute, held as a number like the level and pan, so above 0.5 means on.
    const bool muted = v.plugin_state.mic_over(mic, base)[2] > 0.5;
    widgets::text(ui.cx, p, ImVec2(X + 10, t + 8), {Align::Start, Align::Centre}, mic, 11.5f, muted ? DIM : PRIMARY);
    const ImRect m(X + c - 30, t, X + c - 8, t + 17);
    // The mic's name is part of the id, which tells the columns' otherwise equal toggles apart.
    const ui::Response mr = kit::toggle(ui, m, ui.make_id("tn_micmute", mic), "M", muted, MUTE);
    ui::tooltip(ui, mr, "Mute this mic on every pad");
    if (mr.clicked)
      host.command("tonnell_mic_set", json::Value{{"track", std::string(track)}, {"mic", mic}, {"mute", !muted}});
    // Both knobs share this centre, worked out from the larger level knob. The pan knob's radius
    // is 0.4 d instead of 0.5 d, so its texts sit 0.1 d higher, 3.8 points at d = 38.
    const float y = t + 26 + d / 2;
    tn_mic_knob(host, ui, st, track, mic, MIC_LEVEL, ImVec2(X + 0.3f * c, y), d, "LEVEL");
    tn_mic_knob(host, ui, st, track, mic, MIC_PAN, ImVec2(X + 0.72f * c, y), 0.8f * d, "PAN");
  }
}

}  // namespace plenvor::panels::tonnell
