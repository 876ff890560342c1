#include "dsp/color/retro/random_words.h"

#include <array>
#include <cstring>

#include "dsp/avx2_clones.h"
#include "dsp/transpose8.h"

namespace plenvor::dsp::color::retro {

namespace {
constexpr size_t LANES = 16;                                     // streams side by side
constexpr size_t STRIDE = RandomWords::BATCH / LANES;            // words each stream makes per batch
using Words8 = uint32_t __attribute__((vector_size(32)));

constexpr uint32_t step(uint32_t x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// The source is linear over bits, so STRIDE steps at once are a 32 x 32 bit matrix, applied a byte
// at a time from tables: column[byte][v] is what the byte's value v becomes.
constexpr std::array<std::array<uint32_t, 256>, 4> jump_tables() {
  std::array<uint32_t, 32> column{};
  for (uint32_t b = 0; b < 32; ++b) {
    uint32_t x = 1u << b;
    for (size_t s = 0; s < STRIDE; ++s) x = step(x);
    column[b] = x;
  }
  std::array<std::array<uint32_t, 256>, 4> tables{};
  for (uint32_t byte = 0; byte < 4; ++byte)
    for (uint32_t v = 0; v < 256; ++v) {
      uint32_t x = 0;
      for (uint32_t bit = 0; bit < 8; ++bit)
        if (v >> bit & 1u) x ^= column[8 * byte + bit];
      tables[byte][v] = x;
    }
  return tables;
}
constexpr auto JUMP = jump_tables();

uint32_t jump(uint32_t x) {
  return JUMP[0][x & 0xffu] ^ JUMP[1][x >> 8 & 0xffu] ^ JUMP[2][x >> 16 & 0xffu] ^ JUMP[3][x >> 24];
}

// A batch after `state` into out in order: stream j starts STRIDE * j words past `state` (jumped
// to through the tables) and makes the batch's words STRIDE * j to STRIDE * (j + 1) - 1.
PLENVOR_AVX2_CLONES void make_batch(uint32_t state, uint32_t* out) {
  uint32_t start[LANES];
  start[0] = state;
  for (size_t j = 1; j < LANES; ++j) start[j] = jump(start[j - 1]);
  Words8 x[LANES / 8];
  std::memcpy(x, start, sizeof x);
  for (size_t s = 0; s < STRIDE; s += 8) {
    Words8 made[LANES / 8][8];  // made[h][r]: step s + r of streams 8h to 8h + 7
    for (size_t r = 0; r < 8; ++r)
      for (size_t h = 0; h < LANES / 8; ++h) {
        x[h] ^= x[h] << 13;
        x[h] ^= x[h] >> 17;
        x[h] ^= x[h] << 5;
        made[h][r] = x[h];
      }
    for (size_t h = 0; h < LANES / 8; ++h) {
      transpose8(made[h]);  // made[h][c]: steps s to s + 7 of stream 8h + c
      for (size_t c = 0; c < 8; ++c) std::memcpy(out + (8 * h + c) * STRIDE + s, &made[h][c], sizeof(Words8));
    }
  }
}
}  // namespace

void RandomWords::refill() {
  const uint32_t left = end - read;
  std::memmove(words, words + read, left * sizeof(uint32_t));
  make_batch(state, words + left);
  end = left + static_cast<uint32_t>(BATCH);
  state = words[end - 1];
  read = 0;
}

}  // namespace plenvor::dsp::color::retro
