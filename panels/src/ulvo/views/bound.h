// Controls bound to one row of the synthesizer's parameter table, as the views place them (the
// panel's parameter controls of ulvo/style/controls.h, called with a view's arguments): a knob
// that shows the modulation reaching it and takes a dropped source chip, a dropdown, a lamp, a
// latch, number and percent fields and a plain setter. Each reads its value from the host every
// frame and sends changes back; nothing is kept but the GUI's per-widget drag memory.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "dsp/param_ref.h"
#include "dsp/ulvo/ulvo_params.h"
#include "ulvo/style/palette.h"
#include "ulvo/views.h"

namespace plenvor::panels::ulvo::bound {

using style::Rgba;

// The row of a parameter named at compile time.
consteval size_t row(std::string_view name) { return dsp::param_index(dsp::ulvo::ULVO_PARAMS, name); }
inline dsp::ParamRef ref(size_t row) { return dsp::ParamRef{std::span<const dsp::ParamSpec>(dsp::ulvo::ULVO_PARAMS), row}; }

// One untagged change; a value that is not finite sends nothing.
void set(host::PanelHost& host, size_t row, double value);

// A knob of diameter d centred at c with its value text and caption below; answers the value shown.
double knob(const ViewArgs& v, size_t row, ImVec2 c, float d, std::string_view caption, Rgba accent);
// Knobs centred in the span x0..x1, cells of min(width / n, d + 46), centres d / 2 + 5 below y0.
void knob_row(const ViewArgs& v, float x0, float x1, float y0, float d,
              std::span<const std::pair<size_t, std::string_view>> items, Rgba accent);
void drop(const ViewArgs& v, const ImRect& rect, size_t row, Rgba colour);
// Lamp and latch answer whether the switch was on at the start of the frame.
bool lamp(const ViewArgs& v, const ImRect& rect, size_t row, Rgba colour);
bool latch(const ViewArgs& v, const ImRect& rect, size_t row, std::string_view caption, Rgba colour);
void num(const ViewArgs& v, const ImRect& rect, size_t row);
void num_pct(const ViewArgs& v, const ImRect& rect, size_t row);

}  // namespace plenvor::panels::ulvo::bound
