// The drawing kit of the voice shifter, vocal rider, resonance suppressor and halftime panels: a
// graph area with a side column and a bottom strip, well titles with a colour legend, history
// copies into reused buffers, beat and note labels, and the large and stepped knobs.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "fx/context.h"
#include "model/plugin.h"
#include "param/controls.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx::vocal_rhythm {

namespace colours {
inline constexpr theme::Rgba CAPTION = theme::rgb(0x6E, 0x75, 0x7F);
inline constexpr theme::Rgba VALUE = theme::rgb(0xD9, 0xDC, 0xE1);
inline constexpr theme::Rgba LEGEND = theme::rgb(0x9A, 0xA0, 0xA9);
inline constexpr theme::Rgba WELL_FILL = theme::rgb(0x20, 0x23, 0x27);
inline constexpr theme::Rgba WELL_EDGE = theme::rgb(0x0A, 0x0B, 0x0C);
inline constexpr theme::Rgba RULE = theme::rgb(0x25, 0x28, 0x2D);
inline constexpr theme::Rgba GRAPH = theme::rgb(0x0D, 0x0E, 0x10);
inline constexpr theme::Rgba RING = theme::rgb(0x26, 0x29, 0x2E);
inline constexpr theme::Rgba MINOR = theme::rgb(0x1A, 0x1C, 0x20);
inline constexpr theme::Rgba WHITE = theme::rgb(0xFF, 0xFF, 0xFF);
inline constexpr theme::Rgba ACCENT = theme::rgb(0xE3, 0xA5, 0x45);
}  // namespace colours

struct VocalLayout {
  ImRect main;   // graph area
  ImRect side;   // side column
  ImRect strip;  // bottom strip
  float row_h;   // height of the strip's control row
  float knob;    // preferred diameter of a side-column knob
  bool wide;
};

// The layout alone, and the layout with the strip and side wells painted. `side_width` is the
// column's width in the wide form.
VocalLayout layout_of(const ImRect& rect, float side_width);
VocalLayout layout(ui::Ui& ui, const ImRect& rect, float side_width);

using LegendItem = std::pair<std::string_view, theme::Rgba>;
// The well's title row: the long title, else the short one, else none, with the legend at the
// right while it fits.
void title_key(ui::Ui& ui, const ImRect& well, std::string_view title, std::string_view short_title,
               std::span<const LegendItem> legend);
// The rule under a well's title row; answers the area below it.
ImRect under_title(ui::Ui& ui, const ImRect& well);

// A graph well: filled, and after its content framed inside and ringed outside.
void graph_well(ImDrawList* p, const ImRect& well);
void graph_frame(ImDrawList* p, const ImRect& well);

// The ring's newest n samples into `out` (resized to n, newest last, zeros in front).
void hist_into(const dsp::TapRing& ring, size_t n, std::vector<float>& out);

// "1 bar", "2 bars", "1/4", "1/8." (dotted), else the beats with two decimals.
std::string beats_label(double beats);
// "C4" for 60, "B-2" for -1.
std::string note_name(float note);
// The `robot_note` of the snapshot, 9 when absent, held to 0..11.
int self_robot_note(const model::Plugin& snapshot);

// Three buffers a panel reuses from frame to frame.
struct Scratch {
  std::vector<float> a, b, c;
};
// Moves the buffers kept under the id out (empty the first time) and back.
Scratch scratch_take(ui::Context& cx, ImGuiID id);
void scratch_put(ui::Context& cx, ImGuiID id, Scratch&& scratch);

// The side column's large knob, centred in the cell with its caption and value text above it;
// answers the knob's bottom edge.
float hero_knob(const Fx& fx, ui::Ui& ui, const ImRect& cell, const model::Plugin& snapshot,
                dsp::ParamRef param, std::string_view caption, float diameter,
                const param::Formatter& formatter, theme::Rgba accent);
// A knob stepping through ascending beat lengths, 22 points a step.
void step_knob(const Fx& fx, ui::Ui& ui, const model::Plugin& snapshot, dsp::ParamRef param,
               std::string_view caption, std::span<const double> values, theme::Rgba accent, ImVec2 centre,
               float diameter);

// x rounded to a whole number, halves away from zero, as an int.
int round_int(double x);
// A signed value with one decimal and a unit ("+3.0 st"), "0 st" style text handled by callers.
std::string signed1(double v, std::string_view unit);

}  // namespace plenvor::panels::fx::vocal_rhythm
