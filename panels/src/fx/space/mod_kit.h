// The controls and the LFO picture of the time panels: a parameter knob on a taper, a knob that
// steps through note values, the two-row tempo-sync picker, the LFO display over two cycles with
// a live playhead, and the two control rows of the phaser, flanger and tremolo panels.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "fx/context.h"
#include "fx/space/time_kit.h"
#include "host/panel_host.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx::space {

struct ModKnob {
  dsp::ParamRef param;
  std::string_view caption;
  Taper taper = Taper::Linear;
  ValueText text;
};

// Points of upward drag over a knob's whole range.
inline constexpr float BIG_TRAVEL = 230, SMALL_TRAVEL = 190;

// One parameter knob.
void sknob(host::PanelHost& host, ui::Ui& ui, const model::Plugin& snapshot, ImVec2 centre, float d,
           const ModKnob& knob, theme::Rgba accent, bool big);

// A knob stepping through the sorted beat lengths `values`, 16 points a step (60 with Shift).
void note_knob(host::PanelHost& host, ui::Ui& ui, const model::Plugin& snapshot, ImVec2 centre, float d,
               dsp::ParamRef param, std::string_view caption, std::span<const double> values,
               theme::Rgba accent);

// The note row and the form row of a sync picker in `rect`. Choosing Free sends the sync 0 and,
// with a fallback, the free value that keeps what was heard.
void sync_select(double max, host::PanelHost& host, ui::Ui& ui, const ImRect& rect,
                 const model::Plugin& snapshot, dsp::ParamRef param, NoteList notes, theme::Rgba accent,
                 std::optional<dsp::RefValue> fallback);

struct Axis {
  float min = 0, max = 1;
  bool log = false;
  std::vector<float> grid;
  std::function<std::string(float)> label;
};
// The modulated quantity at a phase in cycles, for channel 0 (left) or 1 (right).
using Curve = std::function<float(float phase, int channel)>;

// Height of a value on the axis within the plot.
float axis_y(const Axis& axis, const ImRect& plot, float v);

// Two cycles of both channels' curves over a grid, cached under `slot`; a playhead at the tap's
// LFO phase while live. Answers the plot rectangle.
ImRect lfo_display(bool live, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap,
                   theme::Rgba accent, uint8_t slot, const Axis& axis, std::span<const double> values,
                   const Curve& curve);

// The rate from a sync at a tempo, or the free rate, held to [0.02, max].
double effective_rate(double sync, double bpm, double free_hz, double max);

// The effect's tempo sync and free rate.
struct RateParams {
  dsp::ParamRef sync, rate_hz;
};

// The sync picker, the rate knob and the first-row knobs, then the second-row knobs right of the
// fraction f; answers the rectangle left free at the left of the second row.
ImRect mod_controls(const Fx& fx, ui::Ui& ui, const TimeLayout& l, const model::Plugin& snapshot,
                    theme::Rgba accent, NoteList notes, RateParams rate, std::span<const ModKnob> first,
                    std::span<const ModKnob> second, float f);

// The largest of a history ring's newest four values in dB; -140 with no values.
float ring_db(const dsp::FxTap& tap, size_t ring);

// The tempo at the frame's transport time, at least 20 BPM (not a number: 20).
double frame_bpm(const Fx& fx);

}  // namespace plenvor::panels::fx::space
