// The analog synthesizer panel's control kit: its palette, the value scales and texts of its
// parameters, and the controls every section is built from (card frame, knob, segmented choosers,
// lamp buttons, waveform line, logo). GUI thread only; nothing is kept between frames but the
// toolkit's drag record in GUI memory.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/kavra/kavra_params.h"
#include "dsp/param_ref.h"
#include "host/panel_host.h"
#include "model/plugin.h"
#include "theme/colour.h"
#include "ui/context.h"
#include "ui/response.h"

namespace plenvor::panels::kavra {

using dsp::ParamRef;
using theme::Rgba;

// The palette.
inline constexpr Rgba BG = theme::rgb(0x0F, 0x0C, 0x0B);
inline constexpr Rgba WELL = theme::rgb(0x0A, 0x08, 0x07);
inline constexpr Rgba CARD = theme::rgb(0x1D, 0x18, 0x15);
inline constexpr Rgba HOVER = theme::rgb(0x24, 0x1E, 0x1A);
inline constexpr Rgba BORDER = theme::rgb(0x30, 0x27, 0x21);
inline constexpr Rgba OUTLINE = theme::rgb(0x07, 0x05, 0x05);
inline constexpr Rgba TEXT = theme::rgb(0xA8, 0x98, 0x8A);
inline constexpr Rgba BRIGHT = theme::rgb(0xF1, 0xE7, 0xDC);
inline constexpr Rgba MUTED = theme::rgb(0x6F, 0x63, 0x59);
inline constexpr Rgba AMBER = theme::rgb(0xF6, 0xBD, 0x5A);
inline constexpr Rgba FLAME = theme::rgb(0xFF, 0x5C, 0x35);
inline constexpr Rgba ORANGE = theme::rgb(0xFF, 0x8F, 0x3F);
inline constexpr Rgba RED = theme::rgb(0xD9, 0x3B, 0x4A);
inline constexpr Rgba DIM = theme::rgb(0x3A, 0x30, 0x2A);
inline constexpr Rgba WHITE = theme::rgb(0xFF, 0xFF, 0xFF);

// A parameter of the synthesizer by name; a name it lacks stops the build.
consteval ParamRef kp(std::string_view name) { return dsp::param_ref(dsp::kavra::KAVRA_PARAMS, name); }

// Each oscillator's parameters, oscillators 1 to 3.
struct OscParams {
  ParamRef wave, shape, octave, semi, fine, mix;
};
inline constexpr OscParams OSCS[] = {
    {kp("osc1_wave"), kp("osc1_shape"), kp("osc1_octave"), kp("osc1_semi"), kp("osc1_fine"), kp("mix_osc1")},
    {kp("osc2_wave"), kp("osc2_shape"), kp("osc2_octave"), kp("osc2_semi"), kp("osc2_fine"), kp("mix_osc2")},
    {kp("osc3_wave"), kp("osc3_shape"), kp("osc3_octave"), kp("osc3_semi"), kp("osc3_fine"), kp("mix_osc3")},
};
inline constexpr Rgba OSC_COLOURS[] = {ORANGE, AMBER, RED};

// The fields of one sequencer step, in the order the table keeps them.
enum StepField : size_t { STEP_NOTE = 0, STEP_ON, STEP_TIE, STEP_ACCENT, STEP_GLIDE, STEP_FIELDS };
inline constexpr size_t SEQ_STEPS = 16;
// The parameter of step `step` (0..15).
constexpr ParamRef step_param(size_t step, StepField field) {
  return ParamRef{dsp::kavra::KAVRA_PARAMS, kp("seq_s1_note").index + STEP_FIELDS * step + field};
}
static_assert(step_param(1, STEP_NOTE) == kp("seq_s2_note") &&
              step_param(15, STEP_GLIDE) == kp("seq_s16_glide"));

// The parameter's row by name, or none.
const dsp::ParamSpec* spec(std::string_view name);

// A value's place 0..1 on its control: logarithmic for Hz, cubic for ms, else linear.
double norm(const dsp::ParamSpec& spec, double value);
// The value at a control place; the inverse of `norm`.
double denorm(const dsp::ParamSpec& spec, double position);
// A knob's value text by the parameter's unit.
std::string fmt_val(const dsp::ParamSpec& spec, double value);

// Sends one parameter change (a non-finite value is not sent).
void sset(host::PanelHost& host, ParamRef param, double value);

// The colour at opacity clamp(t, 0, 1), premultiplied; its own alpha ignored. Call it as
// `kavra::alpha`: the toolkit's `theme::alpha` is found beside it for every `Rgba`.
Rgba alpha(Rgba c, float t);
// Per channel a + t (b - a), rounded and clamped, opaque.
Rgba mixc(Rgba a, Rgba b, float t);
// n + 1 points of an arc, angles in radians clockwise on screen from the positive x axis.
std::vector<ImVec2> arc_pts(ImVec2 centre, float radius, float from, float to, int n);

// The flame logo filling the rectangle.
void mark(ImDrawList* painter, const ImRect& rect);

// A section's frame with its title band; returns the content rectangle.
ImRect card(ui::Ui& ui, const ImRect& rect, std::string_view title, Rgba accent);

// Amounts of the waveform picture: triangle, saw, square and the square's pulse width.
struct WaveMix {
  float tri = 0, saw = 0, square = 0, width = 0.5f;
};
// The picture of an oscillator's wave (by index, rounded, not below 0) and shape.
WaveMix wave_mix(double wave, double shape);
// The sample at phase p (0..1) of the picture's waveform, clamped to ±1.3.
float wave_sample(const WaveMix& mix, float p);
// 1.5 cycles of the waveform across the rectangle, glowing when asked.
void wave_line(ImDrawList* painter, const ImRect& rect, const WaveMix& mix, Rgba colour, bool glow);

// A knob's picture: `position` and `zero` on 0..1, the value arc between them; `live` a dot on the
// arc when `show_live`.
void knob_draw(ImDrawList* painter, ImVec2 centre, float size, float position, float zero, float live,
               Rgba colour, bool active, bool show_live);

// The parameter knob centred on `centre`: drag 170 points for the whole travel (900 with Shift),
// double-click for the default. Answers the value shown.
double skn(host::PanelHost& host, ui::Ui& ui, const model::Plugin& snapshot, ParamRef param,
           std::string_view caption, Rgba colour, ImVec2 centre, float size, float live = 0,
           bool show_live = false);

// A row of equal cells for a local choice; the index clicked this frame when not the selected one.
std::optional<size_t> seg(ui::Ui& ui, const ImRect& rect, std::string_view salt,
                          std::span<const std::string_view> labels, size_t selected);
// A row of equal cells bound to a stepped parameter; a click on another cell sends its index.
void sseg(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
          ParamRef param, std::span<const std::string_view> labels, Rgba colour);
// The cell a stepped value selects: rounded halves away from zero, not below 0.
size_t seg_index(double value);

// A lamp button for a local switch; the caller reads the click from the response.
ui::Response lamp(ui::Ui& ui, const ImRect& rect, std::string_view salt, std::string_view label, bool on,
                  Rgba colour);
// A lamp button bound to a switch parameter (on above 0.5); a click sends the opposite.
void slamp(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
           ParamRef param, std::string_view label, Rgba colour);

}  // namespace plenvor::panels::kavra
