/*
 * Feeds a stereo signal through one effects unit in place, slice by slice, while a copy of the
 * run's context carries the advancing position and is returned.
 */
#include "support/rack_unit.h"

#include <algorithm>

namespace plenvor::test {

dsp::ProcessCtx run_unit(dsp::ulvo::fx::Unit& unit, Stereo& signal, const UnitRun& run) {
  dsp::ProcessCtx ctx = run.ctx;
  const size_t n = signal.size();
  for (size_t at = 0; at < n; at += dsp::ulvo::fx::UNIT_BLOCK) {
    // The last slice may be shorter: 150 frames in slices of 64 run as 64, 64 and 22.
    const size_t m = std::min(dsp::ulvo::fx::UNIT_BLOCK, n - at);
    const dsp::ulvo::fx::UnitCtx unit_ctx{ctx, ctx.sample_rate, run.key_hz};
    unit.run(run.rows, std::span(signal.left).subspan(at, m), std::span(signal.right).subspan(at, m), unit_ctx);
    ctx.position += m;
  }
  return ctx;
}

}  // namespace plenvor::test
