// The colour box's random words made ahead in batches: the same sequence a 32-bit xorshift serves
// word by word (x ^= x << 13, x ^= x >> 17, x ^= x << 5), but worked out sixteen words at a time,
// since one word after another waits some six cycles on the one before.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plenvor::dsp::color::retro {

struct RandomWords {
  static constexpr uint32_t SEED = 625341585u;
  static constexpr size_t BATCH = 512;     // words made at once
  static constexpr size_t CAPACITY = 1024;  // room for a batch beside what is left of the last

  uint32_t state = SEED;  // the source's state: the last word made (the seed before any)
  uint32_t read = 0, end = 0;   // the words not yet served are words[read, end)
  uint32_t words[CAPACITY];

  // Back to the seed, nothing made.
  void restart() {
    state = SEED;
    read = end = 0;
  }
  // Makes sure at least `count` words (at most CAPACITY - BATCH) wait to be served.
  void ensure(size_t count) {
    if (end - read < count) refill();
  }
  // The next word; ensure() must have made it.
  uint32_t next() { return words[read++]; }

 private:
  void refill();
};

}  // namespace plenvor::dsp::color::retro
