// The compressor's static gain computer for pictures of its transfer curve: the formula its
// processor runs, one level at a time.
#pragma once

namespace plenvor::dsp::builtin {

// Gain reduction (positive dB) at an input level in dB, for a threshold in dB, a ratio (taken as
// at least 1) and a knee of full width `knee_db` centred on the threshold (hard at 0 or below).
float compressor_reduction_db(float level_db, float threshold_db, float ratio, float knee_db);

}  // namespace plenvor::dsp::builtin
