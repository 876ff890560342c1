// The vocoder's editor body: a header with the brand mark, what the vocoder is doing and the note
// readouts, the band display with the note grid beside it, a row of source and harmony controls,
// a row of knobs and, when there is room, the synth's wave, octave and tone fields. It changes the
// plug-in only through parameters sent with the host. [main-thread]
#pragma once

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "host/panel_host.h"
#include "keela/band_display.h"
#include "ui/context.h"

namespace plenvor::panels::keela {

// The address the MIDI mode's link opens.
inline constexpr const char* DAW_ADDRESS = "https://plenvor.audio/daw";

// Where the panel's parts lie in its rectangle.
struct Layout {
  bool wide = false, tall = false;
  ImRect inner;        // the rectangle less the padding
  float header_y = 0;  // the header's centre line
  float base = 0;      // the base line the rows hang from
  ImRect display;      // the band display's box
  float row_top = 0, row_bottom = 0;  // controls row
  float unit = 0;                     // controls' width unit
  float knob = 0, freeze_w = 0, column = 0, knob_y = 0;
};
Layout layout_of(const ImRect& rect);

// The header's one-line description of what the vocoder does.
std::string status_text(bool sidechain, int notes, int chord, int key, int scale, double root);

// Draws the panel; `tap` is the running vocoder's, or null before it runs.
void panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, KeelaMemory& memory, const dsp::FxTap* tap);

}  // namespace plenvor::panels::keela
