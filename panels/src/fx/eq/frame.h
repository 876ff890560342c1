// What the parts of one EQ panel frame share: the layout, the axes, the bands as read at the
// frame's start, the frame's selection and what the graph's interaction found under the pointer.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "dsp/eq/eq_params.h"
#include "dsp/param_ref.h"
#include "dsp/tap.h"
#include "fx/eq/eq_panel.h"

namespace plenvor::panels::fx {

inline constexpr std::string_view TYPE_LABELS[] = {"Bell",     "Low Shelf", "High Shelf", "Low Cut",
                                                   "High Cut", "Notch",     "Band Pass",  "Tilt"};
inline constexpr std::string_view SLOPE_LABELS[] = {"6 dB/oct",  "12 dB/oct", "18 dB/oct", "24 dB/oct",
                                                    "36 dB/oct", "48 dB/oct", "72 dB/oct", "96 dB/oct"};
inline constexpr double SLOPES[] = {6, 12, 18, 24, 36, 48, 72, 96};
inline constexpr double DYNAMIC_ON = -6;  // the dynamic range a band gets when dynamics are switched on

struct EqFrame {
  const Fx& fx;
  ui::Ui& ui;
  const model::Plugin& snapshot;
  std::string_view target;
  const dsp::FxTap* tap;
  EqLayout layout;
  EqAxes axes;
  std::array<BandCfg, EQ_BANDS> bands{};
  std::array<double, EQ_BANDS> live_gain{};  // live dynamic offsets, dB
  std::array<ImVec2, EQ_BANDS> handles{};
  double scale = 1;
  double sample_rate = 8000;
  std::optional<size_t> selected{};  // as the frame started (after validation)
  std::optional<size_t> hovered{};  // found by the interaction
  bool hover_dyn = false;          // the pointer is on the selected band's dynamic-range mark
  int solo = 0;

  ImVec2 dyn_handle(size_t b) const {
    return ImVec2(handles[b].x, axes.gain_y((bands[b].gain + bands[b].dyn_range) * scale));
  }
  // The band's colour: grey when bypassed or while the snapshot is dimmed.
  theme::Rgba colour(size_t b) const {
    return bands[b].bypass || snapshot.dim ? BAND_GREY : BAND_COLOURS[b % BAND_COLOURS.size()];
  }
};

// Step 7 of the frame: hover, stamp, drags, clicks, wheel, cursor and the context menu.
void eq_interact(EqFrame& f);
// The context menu's body for the band under the pointer at the secondary click, or the add menu.
void eq_menu(EqFrame& f);
// The strip below the graph.
void eq_inspector(EqFrame& f);

// A band parameter's name ("b3_freq" for band index 2) and its reference.
std::string eq_param_name(size_t band, dsp::eq::Field field);
constexpr dsp::ParamRef eq_ref(size_t band, dsp::eq::Field field) {
  return {dsp::eq::EQ_PARAMS, dsp::eq::band_param(band, field)};
}
inline constexpr dsp::ParamRef EQ_SOLO = dsp::param_ref(dsp::eq::EQ_PARAMS, "solo_band");
// A finite value as a JSON number, anything else as null (which is never sent).
json::Value eq_number(double v);
// v to a multiple of step, halves away from zero; a fractional step divides by its inverse, so that
// 54.06 to 0.1 is the double nearest 54.1.
double eq_round(double v, double step);

// The colour at opacity a/255, premultiplied: each channel c * a / 255, rounded.
theme::Rgba at_alpha(theme::Rgba c, int a);

}  // namespace plenvor::panels::fx
