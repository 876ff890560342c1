/*
 * Concatenates two event lists without sorting them by frame, and stops at the first push the
 * output refuses.
 */
#include "dsp/processor.h"

namespace plenvor::dsp {

void Processor::process_midi(uint32_t, const ProcessCtx& ctx, std::span<const MidiEvent> incoming, uint8_t,
                             MidiOut& out) {
  for (const auto& e : ctx.midi)
    if (!out.push(e)) return;
  for (const auto& e : incoming)
    if (!out.push(e)) return;
}

}  // namespace plenvor::dsp
