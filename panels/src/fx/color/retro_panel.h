// The lo-fi colour box's editor body: six module columns (noise, wobble, distortion, digital
// crusher, short room, tape), each with a picture of what it does at its present amount and its
// amount knob, and a bottom row with the noise-type picker and the shared knobs.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "fx/context.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx {

struct RetroLayout {
  ImRect top, knobs;
  float knob;
  std::array<ImRect, 6> columns, pictures;
  float column_knob;
};
RetroLayout retro_layout(const ImRect& rect);

// The noise type shown for a value: rounded half away from zero within 0..3.
size_t retro_noise_type(double value);
// The TONE knob's text: "dark N", "thin N" or "flat".
std::string retro_tone_text(double value);
// The NOISE picture: ⌊width⌋ points of the type's illustration at effective amount `a`, drawn
// from the fixed seed every time.
std::vector<ImVec2> retro_noise_points(const ImRect& picture, size_t type, float a);
// The DIGITAL picture at effective amount `a`.
std::vector<ImVec2> retro_digital_points(const ImRect& picture, float a, double bits, double rate_hz);
// The MAGNETIC picture: the tape's head bump and softer top at effective amount `a`.
std::vector<ImVec2> retro_magnetic_points(const ImRect& picture, float a);

void retro_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view);

}  // namespace plenvor::panels::fx
