// The pad EQ graph of the pad editor: the summed response of the pad's four EQ bands over a
// logarithmic 16 Hz - 22 kHz axis, with a handle per band at (frequency, gain). A handle's drag
// moves both together as one packed number (whole hertz x 1000 + gain + 50) through the toolkit's
// drag gesture; a double-click returns the band to the mix's setting.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/biquad.h"
#include "host/panel_host.h"
#include "kit/freq_axis.h"
#include "tonnell/panel_state.h"
#include "ui/context.h"

namespace plenvor::panels::tonnell {

struct EqBand {
  std::string_view name;
  size_t freq, gain;  // rows of the per-pad table
  dsp::FilterKind kind;
  std::optional<size_t> q;  // the width's row; none: Q 0.7
};
extern const std::array<EqBand, 4> EQ_BANDS;

inline constexpr double EQ_SHELF_Q = 0.7;
inline constexpr double EQ_RANGE_DB = 18;
inline constexpr double EQ_RATE = 48000;

// The graph's axis (the rectangle less 2 points each side, 16 Hz to 22 kHz) and the y of a gain.
kit::FreqAxis eq_axis(const ImRect& rect);
float eq_y(const ImRect& rect, double gain_db);
// The summed response in dB of the pad's bands at a frequency (bands within 0.005 dB left out).
double eq_response_db(const state::PadValues& v, double hz);
// The drawn curve: N + 1 points, the sum clamped to +-18 dB.
std::vector<ImVec2> eq_curve(const ImRect& rect, const state::PadValues& v);

// A band's (frequency, gain) as one number, and back.
double eq_pack(double hz, double gain_db);
std::pair<double, double> eq_unpack(double packed);

void tn_eq(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& rect, std::string_view track,
           uint8_t note);

}  // namespace plenvor::panels::tonnell
