// The editor bodies built from the vocal panel kit: the voice shifter, the vocal rider, the
// resonance suppressor and the halftime effect.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "dsp/tune/scales.h"
#include "fx/context.h"
#include "fx/fx_panel.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx::vocal_rhythm {

// `tap` is the processor's tap, or null before the processor is built.
void voice_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view);
void rider_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                 const dsp::FxTap* tap);
void resonance_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                     FxView& view);
void halftime_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                    const dsp::FxTap* tap);

// The halftime effect's read position (in window lengths) at t of the window for a mode (0
// halftime, 1 stutter, 2 reverse, 3 tape stop) and slice ratio r.
double halftime_read(int mode, double t, double r);
// The read-position curve as polylines of (t, p): a jump above 0.08 starts a new one.
std::vector<std::vector<ImVec2>> halftime_curve(int mode, double r);
// The same without allocating: the 241 points in order, and each polyline as [first, end) of them.
struct HalftimeCurve {
  std::array<ImVec2, 241> points;
  std::array<std::pair<uint16_t, uint16_t>, 241> lines;
  size_t count = 0;
};
void halftime_curve(int mode, double r, HalftimeCurve& out);

// The stretches [start, end) of a pitch history drawn as lines: voiced (above 1), within two
// semitones of the view (lo, hi), no step above 1.5 semitones, at least two samples.
void voice_segments(std::span<const float> pitch, float lo, float hi, std::vector<std::pair<size_t, size_t>>& out);
// One frame of the displayed cuts per band: towards the frame's cuts (rising at 40 per second of
// the distance, falling at most 30 dB per second), or, without a frame, decaying to 0.
void smooth_cuts(std::span<float> shown, std::span<const float> frame, float dt);

// Texts of the panels.
std::string voice_pitch_text(double pitch, bool robot, int robot_note);  // "+3.0 st", "ROBOT A"
// The key and scale the processor quantizes to, resolved as it resolves them from its `key`,
// `scale` and `follow_project` and the project it was handed (see dsp::tune::project_of):
// "KEY D MINOR".
std::string voice_key_caption(double key, double scale, double follow,
                              const std::optional<dsp::tune::ProjectKey>& project);
// The same for a project named by its key and scale texts.
std::string voice_key_caption(double key, double scale, double follow, std::string_view project_key,
                              std::string_view project_scale);
// The look-ahead caption of a voice shifter with these settings at the rate.
std::string voice_latency_caption(const dsp::ParamMap& params, float sample_rate);
// The same into `out`, whose room is kept.
void voice_latency_caption(const dsp::ParamMap& params, float sample_rate, std::string& out);
// The resonance suppressor's latency caption at the project's rate.
std::string resonance_latency_caption(double sample_rate);
// The same into `out`, whose room is kept.
void resonance_latency_caption(double sample_rate, std::string& out);

// The rider's link: a fixed page of the project's site.
inline constexpr std::string_view RIDER_LINK = "https://plenvor.org/daw/volume-lanes";

}  // namespace plenvor::panels::fx::vocal_rhythm
