// The phaser's chain built for AVX2 with FMA (this file alone is compiled with -mavx2 -mfma
// -ffp-contract=fast): each multiply-add of a section is one fused step.
#include "dsp/modfx/phaser_chain_body.h"

namespace plenvor::dsp::modfx {

const ChainKernels kernels::phaser_chain_fused = CHAIN_KERNELS;

}  // namespace plenvor::dsp::modfx
