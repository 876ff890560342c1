// Playing instruments from MIDI events at absolute frames, block by block as a host does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/processor.h"
#include "support/signal.h"

namespace plenvor::test {

struct Timed {
  size_t frame = 0;  // from the start of the rendering
  dsp::MidiEvent event;
};

Timed note_on(size_t frame, uint8_t note, uint8_t velocity = 127, uint8_t channel = 0);
Timed note_off(size_t frame, uint8_t note, uint8_t channel = 0);
Timed controller(size_t frame, uint8_t number, uint8_t value = 0, uint8_t channel = 0);

// `frames` frames of the instrument's output: each block gets the events whose frames fall in
// it (sorted by frame, offsets relative to the block). `ctx` gives the other context fields;
// its position advances with the blocks.
Stereo play(dsp::Processor& p, std::vector<Timed> events, size_t frames, size_t block = 256,
            dsp::ProcessCtx ctx = {});

}  // namespace plenvor::test
