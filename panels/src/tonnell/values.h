// The drum-kit panel's value texts and knob positions: a per-pad field's display text, times in
// milliseconds or seconds, field positions on a knob, and the kit card's kit-level value texts.
// Pure functions for the GUI thread.
#pragma once

#include <cstddef>
#include <string>

#include "dsp/tonnell/state/state.h"

namespace plenvor::panels::tonnell {

namespace state = dsp::tonnell::state;

// The display text of per-pad field `index` (0..38) at `x`.
std::string show(size_t index, double x);
// "1.50 s" from 1000 ms, "250 ms" from 100 ms, else "12.5 ms".
std::string fmt_ms(double ms);

// Knob position 0..1 of a field value, and back: logarithmic for "Hz" and "ms" over a positive
// range, square law for "ms" from 0, linear otherwise.
double norm_f(const state::Field& row, double x);
double denorm_f(const state::Field& row, double position);

// The kit card's value texts of the kit-level parameters.
std::string fmt_level(double x);
std::string fmt_off_percent(double x);  // glue, parallel, clip, room
std::string fmt_percent(double x);      // room size
std::string fmt_seconds(double x);      // room tail
std::string fmt_loosen(double x);       // humanize_ms
std::string fmt_vary_vel(double x);     // humanize_vel
std::string fmt_xfade(double x);        // layer_xfade
std::string fmt_voices(double x);       // polyphony

}  // namespace plenvor::panels::tonnell
