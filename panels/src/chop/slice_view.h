// The slicer panel's two views of the cuts: the waveform box (the recording's overview with every
// cut as a band, its labels and the play position) and the pads grid (one pad per cut, lit while
// the engine plays it). Clicking either auditions the cut and picks it for the keys; a right click
// on a pad reverses its cut. [main-thread]
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "chop/chop_view.h"
#include "dsp/chop/state.h"
#include "host/panel_host.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::chop {

// What both views draw from in one frame.
struct CutsShown {
  const dsp::chop::State& state;
  int keymap = 0;       // 0 split, 1 slices ("Pads"), 2 keys
  size_t selected = 0;  // the selected cut
  double play = -1;     // seconds into the recording; negative while nothing sounds
  std::string_view target;  // the slot commands name
  const model::Plugin& plugin;

  // The selected cut is marked, except in slices mode where every key has its own.
  bool marked(size_t i) const { return keymap != 1 && i == selected; }
};

// nearest(): halves away from zero; a value that is not a number counts as 0.
int nearest(double v);
// "C4" for 60, "C-1" for 0, with sharps; negative notes keep a non-negative pitch class.
std::string note_name(int note);

// Picks cut `index` for the keys (unless keymap is 1) and auditions it.
void pick_cut(host::PanelHost& host, std::string_view target, const model::Plugin& plugin, size_t index, int keymap);

// The pads grid's columns for n cuts: 8 up to 8, n up to 16, then max(ceil(n / 2), 12).
size_t pad_columns(size_t n);

// The waveform box over `box`; `dragging` while files are dragged over the editor.
void waveform_box(host::PanelHost& host, ui::Ui& ui, const ImRect& box, const ChopView& view, const CutsShown& cuts,
                  bool dragging);

// The pads grid over `area`; nothing without cuts.
void pads_grid(host::PanelHost& host, ui::Ui& ui, const ImRect& area, const ChopView& view, const CutsShown& cuts);

}  // namespace plenvor::panels::chop
