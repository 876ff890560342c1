// What the delay, reverb, phaser, flanger and tremolo panels share: the body's layout into a
// picture and two control rows, the header row of a picture, value texts, control positions for
// three tapers, tidy axis lengths and the note-value arithmetic of tempo-synced controls.
// Stateless; runs inside a panel's frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/registry.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::fx::space {

struct TimeLayout {
  ImRect picture;
  ImRect row;    // big knobs
  ImRect small;  // small knobs, pickers, switches
  float knob = 0;
  float small_knob = 0;
  bool wide = false;
};

struct HeadChip {
  std::string text;
  theme::Rgba colour;
};

enum class Taper : uint8_t { Linear = 0, Log = 1, Square = 2 };

// (beats, label); 0 beats is "not synced".
using NoteEntry = std::pair<double, std::string_view>;
using NoteList = std::span<const NoteEntry>;

inline constexpr NoteEntry SYNC_NOTES[] = {{0, "Free"}, {0.25, "1/16"}, {0.5, "1/8"},
                                           {1, "1/4"},  {2, "1/2"},     {4, "Bar"}};
inline constexpr NoteEntry SWEEP_NOTES[] = {{0, "Free"}, {1, "1/4"},     {2, "1/2"},
                                            {4, "1 bar"}, {8, "2 bars"}, {16, "4 bars"}};
inline constexpr NoteEntry TREM_NOTES[] = {{0, "Free"}, {0.125, "1/32"}, {0.25, "1/16"},
                                           {0.5, "1/8"}, {1, "1/4"},      {2, "1/2"}};

// Paints the control well and answers where everything goes (wide from 780 points).
TimeLayout lay(ImDrawList* painter, const ImRect& body);
// The layout alone, painting nothing.
TimeLayout layout_of(const ImRect& body);

// The header row at the top of `rect`: title, the chips that fit, the readout at the right.
// Answers how many chips were drawn and whether the readout was.
std::pair<size_t, bool> head(ui::Context& cx, ImDrawList* painter, const ImRect& rect, std::string_view title,
                             std::span<const HeadChip> chips, std::string_view readout, theme::Rgba readout_colour);

using ValueText = std::function<std::string(double)>;
std::string hz(double v);
std::string ms(double v);
std::string deg(double v);
std::string pct(double v);
std::string secs(double v);

double norm(const dsp::ParamSpec& spec, Taper taper, double v);
double denorm(const dsp::ParamSpec& spec, Taper taper, double t);

// Width of one line in the proportional font plus `spacing` per character.
float text_w(ui::Context& cx, std::string_view text, float size, float spacing);

float nice_span(float s);

// Straight, dotted and triplet lengths of the synced entries up to `max`, ascending, near
// duplicates dropped.
std::vector<double> note_values(NoteList list, double max);
// (entry index, form: 0 straight, 1 dotted, 2 triplet) of a length; none when nothing matches.
std::optional<std::pair<size_t, int>> split_note(NoteList list, double beats);

// The accent with every channel moved 55 % toward white.
theme::Rgba light55(theme::Rgba c);

}  // namespace plenvor::panels::fx::space
