// The generic knob rack of the seven stand-alone rack effects: a titled card whose knobs, choice
// rows and toggles come from the effect's registry row, and a picture well below them whose
// picture depends on the effect. The labels, layout and picture curves are exposed for tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/registry.h"
#include "dsp/tap.h"
#include "fx/context.h"
#include "fx/fx_panel.h"
#include "model/plugin.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx::rack {

inline constexpr theme::Rgba ACCENT = theme::rgb(0xD4, 0x6A, 0x6A);

// Paints the titled card over the rectangle; answers the area inside its margins, below the title.
ImRect card(ImDrawList* painter, ui::Context& cx, const ImRect& rect, std::string_view title, theme::Rgba accent);

// A knob's label from its parameter name: unit suffixes dropped, "_" as spaces, upper case.
std::string knob_label(std::string_view name);
// The option labels listed in a choice parameter's help text.
std::vector<std::string> option_labels(std::string_view help);

// Where the rack puts its rows for a registry row inside a panel rectangle.
struct RackLayout {
  ImRect inner;                  // the card's inner rectangle I
  float knob = 0;                // knob size S
  float pitch = 0;               // knob column pitch C
  std::vector<ImVec2> knobs;     // centres of the continuous parameters' knobs, in list order
  std::vector<float> choice_ys;  // tops of the choice rows drawn (the ones that fit)
  std::optional<float> toggle_y; // top of the toggle row, when it fits
  std::optional<ImRect> picture; // the picture rectangle P, when it is taller than 70 points
};
RackLayout rack_layout(const dsp::BuiltinInfo& info, const ImRect& panel);

// The plot rectangle Q of a picture rectangle.
ImRect plot_of(const ImRect& picture);

// The rack's editor body for the snapshot's kind; nothing for a kind without a registry row.
void rack_fx_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap);

// The picture of a rack effect, drawn into P with plot rectangle Q.
struct View {
  ImRect p, q;
  theme::Rgba accent;
  bool live = false;
  const dsp::FxTap* tap = nullptr;
};
void rack_fx_view(const Fx& fx, ui::Ui& ui, const View& v, std::string_view id);

// The curves the pictures draw, point by point, for the values given.
// Distortion: 201 points of the wet/dry curve K over x = -1..1, in the picture's graph box.
std::vector<ImVec2> dist_curve(const ImRect& q, uint64_t type, double drive_db, double mix, int points = 201,
                               double span = 1);
// Gater and pump: the level over one 4-beat bar at 601 points (shape or pattern index by id).
std::vector<ImVec2> bar_curve(const ImRect& q, bool pump, size_t index, double rate, double depth);
// Auto-wah: the response at cutoff fc over 20 Hz..20 kHz at 141 points (low-pass when `lowpass`).
std::vector<ImVec2> wah_curve(const ImRect& p, const ImRect& q, bool lowpass, double fc, double res);
// The auto-wah's x of a frequency across the picture rectangle.
float wah_x(const ImRect& p, double f);
// Shifter: the output frequencies of partial k (1..10) that lie strictly inside 0..2400 Hz.
std::vector<double> shifter_outputs(int k, double shift, bool ring);
// Shimmer: the span D of the picture in seconds.
double shimmer_span(double decay_s);

}  // namespace plenvor::panels::fx::rack
