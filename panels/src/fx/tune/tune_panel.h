// The vocal tune's editor body: the scrolling pitch picture with its NOTE column, a row of twelve
// note keys that edit the target mask, the mode, key, scale, follow and voice row, and a well of
// knobs and fields.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tune/scales.h"
#include "fx/context.h"
#include "fx/fx_panel.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx::tune {

// Where the pieces lie in a panel rectangle.
struct TuneLayout {
  ImRect picture;  // the pitch picture
  ImRect column;   // the NOTE column
  ImRect keys;     // the row of note keys and the two switches
  ImRect row;      // mode, key, scale, follow and voice
  ImRect well;     // knobs and fields
  float key_w;     // pitch of one key
  float keys_end;  // right end of the twelve keys (K1)
  float button;    // switch width
  float knob;
  bool wide;
};
TuneLayout tune_layout(const ImRect& rect);

// Every maximal stretch [start, end) of 0..n where the predicate holds.
void runs(size_t n, const std::function<bool(size_t)>& holds, std::vector<std::pair<size_t, size_t>>& out);
// "C4" for 60, "C#4" for 61.
std::string note_name(int note);
// "+12.5 cents" style: the value rounded to 0.1 and shown in its shortest form with a sign.
std::string signed_tenths(float v);
// The mask value after a click on a key: on -> off -> bypass -> on.
uint8_t next_state(uint8_t state);

// The six display values kept between frames: view centre, view span, shown note, shown cents,
// shown move, hold time.
struct Display {
  float centre = 0, span = 0, note = 0, cents = 0, move = 0, hold = 0;
};
// Advances the NOTE column's shown values by one frame of dt seconds.
void step_readout(Display& d, bool voiced, float m0, float m1, float m6, float dt);

void tune_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view);

}  // namespace plenvor::panels::fx::tune
