/*
 * Builds the baseline kernel table from the shared body and hands out the fused table only when
 * fused_available is set.
 */
#include "dsp/modfx/phaser_chain.h"

#include "dsp/crossover.h"  // kernels::fused_available
#include "dsp/modfx/phaser_chain_body.h"

namespace plenvor::dsp::modfx {

const ChainKernels kernels::phaser_chain_plain = CHAIN_KERNELS;

const ChainKernels& phaser_chain() {
  return dsp::kernels::fused_available ? kernels::phaser_chain_fused : kernels::phaser_chain_plain;
}

}  // namespace plenvor::dsp::modfx
