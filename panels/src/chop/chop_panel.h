// The slicer's editor body: a header with the brand mark, a summary of what the keys play and the
// open button; the recording's waveform with its cuts; a pad per cut; a row of choices (keymap,
// play mode, stutter, the cut menu, mono and in-tune toggles), ten knobs and, from 780 points wide,
// the filter, wobble rate and ten value fields. Recordings are opened, dropped and cut through
// the host's requests; the waveform overview is made on a worker too. [main-thread]
#pragma once

#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "chop/chop_view.h"
#include "dsp/chop/state.h"
#include "dsp/tap.h"
#include "host/panel_host.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::chop {

inline constexpr const char* OVERVIEW_KEY = "chop_overview";
inline constexpr uint64_t OVERVIEW_COLUMNS = 1200;

// Where the panel's parts lie in its rectangle.
struct Layout {
  bool wide = false;
  float left = 0, right = 0, top = 0, bottom = 0;  // content edges
  float knob = 0;                                  // knob size
  float y0 = 0;                                    // top of the knob row
  ImRect open;                                     // the open button
  ImRect controls;                                 // the control row, full width
  ImRect pads;                                     // the pads area
  ImRect box;                                      // the waveform box
  float knob_pitch = 0;
  float bottom_y = 0;                              // top of the bottom row (wide only)
};
Layout layout_of(const ImRect& rect);

// The keymap index of a `keymap` value: 0 split, 1 slices, 2 keys.
int keymap_index(double keymap);

// The header's summary line.
std::string summary(const dsp::chop::State& state, int keymap, size_t selected, double split);

// One frame of the panel. `target` is the slot commands name; `tap` the running slicer's, or null.
void panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view target, const model::Plugin& plugin,
           ChopView& view, dsp::FxTap* tap);

}  // namespace plenvor::panels::chop
