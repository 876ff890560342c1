// The phaser's chain of first-order all-pass sections with its feedback loop, over a run of frames.
// Two bodies of the same arithmetic: a plain one, and one built for AVX2 with fused multiply-adds,
// chosen at run time (see kernels::fused_available in dsp/crossover.h).
#pragma once

#include <array>
#include <cstddef>

#include "dsp/lanes.h"

namespace plenvor::dsp::modfx {

inline constexpr size_t PHASER_SECTIONS = 12;

// A run's per-frame values, each as a frame pair (left, right).
struct ChainRun {
  const float* coefs;   // all-pass coefficient
  const float* inputs;  // the dry input, 0 where it is not finite
  const float* gains;   // the feedback gain, 0 where the input is not finite
  float* wet;           // out: the chain's output after the stage count (crossfaded)
  size_t n;
};

// The chain's state, read at the start of a run and written back at its end. Lanes 0 and 1 hold
// the left and right channels.
struct ChainState {
  Lanes* last;  // PHASER_SECTIONS + 1: the chain's previous input, then each section's previous output
  Lanes* fed;   // the feedback sample
  float* fade;  // the stage crossfade, counting down by fade_step per frame
  float fade_step;
  unsigned stages, previous_stages;
};

using ChainKernel = void (*)(const ChainState&, const ChainRun&);

// Indexed by the number of sections inside the feedback loop (2 to PHASER_SECTIONS): `steady` while
// the loop closes after that section, `fading` while a stage change crossfades (that number is then
// the larger of the two counts).
struct ChainKernels {
  std::array<ChainKernel, PHASER_SECTIONS + 1> steady, fading;
};

// The bodies in use on this machine.
const ChainKernels& phaser_chain();

namespace kernels {
extern const ChainKernels phaser_chain_plain;
extern const ChainKernels phaser_chain_fused;  // calling these without AVX2 and FMA is an illegal instruction
}  // namespace kernels

}  // namespace plenvor::dsp::modfx
