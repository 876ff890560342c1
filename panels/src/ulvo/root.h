// The root of the wavetable synthesizer's editor panel: every frame it takes the replies of earlier
// requests, refreshes what it derives from the saved state, reads the live values, draws the header
// (logo, preset stepping and box, favourite star, meters, readouts, voice mode, view tabs) and
// exactly one body view, then keeps the recent list and the frame-time probe. GUI thread only.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/ulvo/presets/presets.h"
#include "host/panel_host.h"
#include "model/plugin.h"
#include "ui/context.h"
#include "ulvo/state.h"

namespace plenvor::dsp {
struct FxTap;
}

namespace plenvor::panels::ulvo {

// The header's geometry for a panel rectangle.
struct HeaderLayout {
  bool narrow = false, wide = false;
  float m = 10, h = 36;
  float L = 0, R = 0, T = 0, B = 0, C = 0, W = 0;
  float tw = 230, mw = 132;
};
HeaderLayout header_layout(const ImRect& rect);

// `tap` is the processor's tap (null before the processor exists); `now` the editor's clock.
void ulvo_panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track,
                const model::Plugin& snapshot, dsp::FxTap* tap, double now, Peaks& peaks, UlvoState& state);

// Leaves the preset browser for the view it was opened from, stopping a sounding preview.
void ulvo_close_browser(host::PanelHost& host, UlvoState& state);
// Opens the browser from the header (preset box or PRESETS tab); a second click closes it.
void toggle_browser(host::PanelHost& host, UlvoState& state);

// The factory preset to step to from `current` (-1 previous, +1 next): the neighbour in the list,
// wrapping, or the first when the current one is not a factory preset; none for an empty list.
std::optional<size_t> step_target(std::span<const dsp::ulvo::presets::Preset> list, std::string_view current,
                                  int direction);

}  // namespace plenvor::panels::ulvo
