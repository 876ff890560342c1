// The interface of the synthesizer's effects-rack units, the context each call of a unit gets,
// the rack's unit indices and where each unit's rows sit among the rack's 133 parameter rows.
//
// A unit's rows reach it as a span of 32-bit floats in the order of its own parameter list (the
// rack's `on` and `pos` rows left out): the rack hands `rows(index)` of the synthesizer's working
// values, a stand-alone effect its own list in the same order. A unit handed fewer rows than it
// reads leaves the audio as it is.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "dsp/beat_grid.h"
#include "dsp/processor.h"

namespace plenvor::dsp::ulvo::fx {

// Unit indices: the fixed order of the units, which is also the default chain order.
enum UnitIndex : size_t {
  DIST = 0,
  FILTER,
  CHORUS,
  PHASER,
  FLANGER,
  EQ,
  COMP,
  DELAY,
  REVERB,
  SHIMMER,
  DIMENSION,
  SHIFTER,
  RESONATOR,
  GATE,
  TAPE,
  WAH,
  PUMP,
};
inline constexpr size_t UNIT_COUNT = 17;
inline constexpr size_t RACK_ROWS = 133;
// The largest slice a unit is handed.
inline constexpr size_t UNIT_BLOCK = 64;

// Where each unit's block of rows starts among the rack's rows (row 0 = the synthesizer's first
// effects row); the last entry closes the last block. A block opens with `on` and `pos`.
inline constexpr size_t OFFSETS[UNIT_COUNT + 1] = {0,  8,  14, 21, 29,  36,  45,  55,  66,
                                                   74, 86, 91, 98, 105, 112, 115, 125, 133};

// A unit's own rows within the rack's rows: after its `on` and `pos` rows, up to the next block.
inline constexpr size_t row_first(size_t unit) { return OFFSETS[unit] + 2; }
inline constexpr size_t row_count(size_t unit) { return OFFSETS[unit + 1] - OFFSETS[unit] - 2; }
template <class T>
std::span<T> unit_rows(std::span<T, RACK_ROWS> rack, size_t unit) {
  return rack.subspan(row_first(unit), row_count(unit));
}

// What a unit learns about the call besides its rows and audio.
struct UnitCtx {
  // The slice's own context: its song position is that of the slice's first frame, and its
  // sidechain slices (when present) cover the slice's frames only.
  const ProcessCtx& process;
  float sample_rate = 48000.0f;
  float key_hz = 220.0f;  // the frequency the resonator tunes to
};

// The context of frames [from, from + n) of a host block: no MIDI, the song position of its first
// frame, and the sidechain slices cut to those frames. Each cut stops where the host's slice
// ends, so a sidechain shorter than the block gives short or empty slices, never a read past it.
inline ProcessCtx slice_context(const ProcessCtx& block, size_t from, size_t n) {
  ProcessCtx c = context_from(block, from);
  c.midi = {};
  if (block.sidechain) {
    const auto cut = [&](std::span<const float> s) {
      const size_t at = std::min(from, s.size());
      return s.subspan(at, std::min(n, s.size() - at));
    };
    c.sidechain = Sidechain{cut(block.sidechain->left), cut(block.sidechain->right)};
  }
  return c;
}

class Unit {
 public:
  virtual ~Unit() = default;
  // Stores the rate and sizes any delay memory (main thread: may allocate).
  virtual void prepare(float sample_rate, uint32_t max_block) = 0;
  // Clears all signal memory; keeps the memory itself.
  virtual void reset() = 0;
  // Takes the unit's rows outside the audio loop (units that wrap a processor hand them on).
  virtual void configure(std::span<const float> /*rows*/) {}
  // Processes two equally long slices of at most UNIT_BLOCK frames in place.
  virtual void run(std::span<const float> rows, std::span<float> left, std::span<float> right,
                   const UnitCtx& ctx) = 0;
  // Display values for a stand-alone effect's meters; `out` is all zero on entry.
  virtual void meters(std::span<float, 8> /*out*/) const {}
};

}  // namespace plenvor::dsp::ulvo::fx
