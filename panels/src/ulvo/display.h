// Drawing the synthesizer's views share: the preview data of a wavetable (factory tables from the
// engine, user tables built once and kept in the panel record), an oscillator's wavetable as
// stacked frames with its live scan line, and the two voice filters' response curve. GUI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/ulvo/recipes.h"
#include "dsp/ulvo/filter.h"
#include "dsp/ulvo/tables.h"
#include "host/panel_host.h"
#include "model/plugin.h"
#include "ui/context.h"
#include "ulvo/live.h"
#include "ulvo/state.h"
#include "ulvo/style/palette.h"

namespace plenvor::panels::ulvo {

inline constexpr size_t FACTORY_TABLES = 160;
inline constexpr size_t MAX_PREVIEWS = 13;

// The preview of table `index`: 0..159 a factory table, from 160 user slot index - 160; an empty
// or missing user slot gives factory table 0.
std::shared_ptr<const dsp::ulvo::tables::Display> ulvo_display(UlvoState& state, size_t index);

// The cache key of a user table's preview: its slot, name, frame count, data length and a hash of
// its data, so that two different tables never share one preview.
std::string preview_key(size_t slot, const dsp::ulvo::recipes::UserTable& table);

// Oscillator `osc` (0..2): its table's frames with the selected one lit and, while active, the
// modulated scan position.
void ulvo_swells(host::PanelHost& host, ui::Ui& ui, UlvoState& state, const Live& live, const ImRect& rect,
                 const model::Plugin& snapshot, size_t osc, style::Rgba colour, bool active);

// Both voice filters' responses over 16 Hz..24 kHz and -42..+24 dB, filter `front` (0 or 1) in
// front, the live-modulated responses on top; `slot` names the cached picture of the caller.
void ulvo_filter_curve(host::PanelHost& host, ui::Ui& ui, UlvoState& state, const Live& live, const ImRect& rect,
                       const model::Plugin& snapshot, size_t front, size_t slot);

// The curve's axes: x of a frequency and y of a level in the rectangle.
float curve_x(const ImRect& rect, double hz);
float curve_y(const ImRect& rect, double db);
// The 121 points of a filter's response from 20 Hz to 20 kHz at 48 kHz, placed on the axes.
std::vector<ImVec2> response_points(const ImRect& rect, const dsp::ulvo::filter::Settings& settings);

}  // namespace plenvor::panels::ulvo
