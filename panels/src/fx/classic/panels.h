// The editor bodies of the FET compressor, the opto leveller, the bus compressor and the
// clipper, and the pieces of them that tests look at directly.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "fx/context.h"
#include "model/plugin.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx::classic {

// `tap` is the processor's tap, or null before it is built.
void fet_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap);
void opto_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                const dsp::FxTap* tap);
void buscomp_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                   const dsp::FxTap* tap);
// The clipper keeps its peak display value and its curve in the editor's view.
void clipper_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view);

// The FET's colour meter: its fill from amber at 0 to red at 1, and its word.
theme::Rgba fet_colour(float amount);
std::string fet_colour_word(bool live, float amount);
// The FET's attack text: the value in shortest form and " µs".
std::string fet_attack_text(double us);

// The opto's strip sub-label while it holds a reduction (empty when none) and its meter's word.
std::string opto_holding(bool live, float reduction_db, float release_s, float held_db);
std::string opto_release_word(bool live, float memory);

// The bus compressor's plot under the history caption and the height of the threshold line on it:
// -48 dB on the bottom edge, +6 at the top.
struct BusLayout {
  ImRect strip;    // sidechain key strip
  ImRect history;  // the level history
  ImRect plot;     // the history below its caption row
  ImRect ratio, attack, release;
  float row_y;
};
BusLayout bus_layout(const ImRect& rect);
float bus_threshold_y(const ImRect& plot, double threshold_db);

// The clipper's transfer-curve box and plot, and its history, for a panel rectangle.
struct ClipLayout {
  ImRect box, plot, history;
  ImRect toggle;
  float shape_x, trim_x, row_y;
};
ClipLayout clip_layout(const ImRect& rect);
// The shape knob's text: "hard", "soft" or the percentage.
std::string clip_shape_text(double shape);
// The next peak display value from the present one and the input peak meter.
float clip_peak_step(float shown, float meter);

// The clipper's curve for one editor: built when its key (plot rectangle, ceiling, shape) changes
// bit for bit, else handed back as it is. `builds` counts the builds.
struct ClipCurve {
  std::array<uint32_t, 6> key{};
  std::vector<ImVec2> points;
  uint64_t builds = 0;

  const std::vector<ImVec2>& lookup(const ImRect& plot, float ceiling, float shape);
};

}  // namespace plenvor::panels::fx::classic
