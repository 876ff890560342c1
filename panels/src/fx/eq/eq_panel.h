// The parametric EQ's editor body: one frequency-response graph on which every band that is on is
// a coloured handle, a header strip above it (display range, analyser switches, auto gain, scale,
// output) and the selected band's inspector below it; plus the operations through which the
// panel changes bands and the Delete key of the editor removes the selected one.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/eq/band.h"
#include "fx/context.h"
#include "fx/fx_panel.h"
#include "json/value.h"
#include "model/plugin.h"
#include "model/project.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx {

using dsp::eq::BandCfg;
using dsp::eq::BandType;

inline constexpr size_t EQ_BANDS = 24;
inline constexpr float EQ_WIDE_FROM = 780;  // panel width at which the wide layout starts
inline constexpr double EQ_LO = 16, EQ_HI = 24000;

// Band colours by band index modulo 8, and the grey of bypassed or dimmed bands.
inline constexpr std::array<theme::Rgba, 8> BAND_COLOURS{
    theme::rgb(0xE3, 0xA5, 0x45), theme::rgb(0x57, 0xB8, 0x94), theme::rgb(0x5B, 0x8D, 0xEF),
    theme::rgb(0xD4, 0x6A, 0x6A), theme::rgb(0x9A, 0x7B, 0xD8), theme::rgb(0x4F, 0xB3, 0xC8),
    theme::rgb(0xD9, 0x8A, 0xC0), theme::rgb(0xA8, 0xC2, 0x56)};
inline constexpr theme::Rgba BAND_GREY = theme::rgb(0x6E, 0x75, 0x7F);
inline constexpr theme::Rgba SUM_A = theme::rgb(0xF4, 0xF1, 0xEA);
inline constexpr theme::Rgba SUM_B = theme::rgb(0x4F, 0xB3, 0xC8);

// Where the panel's three parts lie.
struct EqLayout {
  bool narrow = false;
  float pad = 0;
  float inspector_height = 0;
  ImRect header, graph, inspector;
};
EqLayout eq_layout(const ImRect& panel);

// The graph's axes: logarithmic 16 Hz .. 24 kHz across, gain over +-range with 0 dB 14 + half
// points below the top. `half` is at least 1 point, so a short graph never divides by zero or
// turns its gain axis over.
struct EqAxes {
  ImRect graph;
  float range = 12;
  float half = 1;
  float y0 = 0;

  float band_x(double freq) const;
  float gain_y(double gain) const;
  // The frequency at an x (not clamped) and the gain at a y over the scale (0 at a scale of 0.01 or
  // less; not clamped).
  double freq_at(float x) const;
  double gain_at(float y, double scale) const;
};
EqAxes eq_axes(const ImRect& graph, float range);

// The gain a band's handle shows: gain times scale for bells, shelves and tilts, else 0.
double handle_gain(const BandCfg& band, double scale);
// Limited to 10..30000 Hz and rounded: below 100 Hz to 0.1 Hz, below 1 kHz to 1 Hz, below 10 kHz to
// 10 Hz, else to 100 Hz (halves away from zero).
double ladder_freq(double freq);
// The type a double click adds at a frequency: low cut below 30 Hz, low shelf below 90 Hz, bell up
// to 9 kHz, high shelf up to 16 kHz, high cut above.
BandType type_at(double freq);

// The nearest handle to p among the bands that are on: the distance less 2 points for the
// selected band, below 12 points, the earlier band on a tie.
std::optional<size_t> nearest_handle(std::span<const BandCfg, EQ_BANDS> bands,
                                     std::span<const ImVec2, EQ_BANDS> handles, std::optional<size_t> selected,
                                     ImVec2 p);

// The band a reply of "eq_band_add" selects: "band" n for a whole n in 1..24 gives index n - 1;
// anything else none.
std::optional<size_t> band_of_reply(const json::Value& reply);

// Band operations. Field values are sent untagged (each a gesture of its own) unless a tag is given;
// a non-finite value is never sent.
using FieldValue = std::pair<dsp::eq::Field, double>;
void eq_set(const Fx& fx, size_t band, std::span<const FieldValue> fields,
            std::optional<std::string_view> tag = std::nullopt);
void eq_set_type(const Fx& fx, size_t band, const BandCfg& cfg, BandType type);
void eq_remove_band(const Fx& fx, size_t band);
// The arguments of "eq_band_add" and the request itself.
json::Value eq_band_args(std::string_view target, std::string_view plugin, BandType type, double freq,
                         double gain);
void eq_add_band(const Fx& fx, std::string_view target, std::string_view plugin, BandType type, double freq,
                 double gain);
// The Delete key: removes the selected band when the graph was hovered or dragged within the last
// 0.25 s (editor time `now`) and the snapshot is an EQ's; false (nothing done) otherwise.
bool eq_delete_selected(host::PanelHost& host, FxUi& view, std::string_view target, const model::Plugin& snapshot,
                        bool live, std::shared_ptr<const model::Project> project, double time, double now);

// Wheel input over the graph in points (the toolkit's notches times its factor) -> the new Q.
double wheel_q(double q, float scroll_points);

// One frame of the panel. `target` is the request target ("plugin" in the editor); `tap` the EQ's
// tap, or null before the processor is built.
void eq_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, std::string_view target,
              const model::Plugin& snapshot, FxView& view);

}  // namespace plenvor::panels::fx
