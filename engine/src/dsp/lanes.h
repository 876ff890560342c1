// Four floats processed side by side in one 128-bit vector; arithmetic and comparisons work lane
// by lane with the same IEEE results as scalar code, and `mask ? a : b` selects lane by lane.
#pragma once

#include <cstring>

namespace plenvor::dsp {

using Lanes = float __attribute__((vector_size(16)));
using LaneMask = int __attribute__((vector_size(16)));  // what comparisons give; also shuffle orders

inline Lanes splat(float v) { return Lanes{v, v, v, v}; }

inline Lanes load_lanes(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store_lanes(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

// Four values as a vector, put together in registers. For values just stored one at a time (a
// recursion's outputs): one wide load over four fresh narrow stores cannot take its value from
// them and waits for them to reach the cache; each narrow load can. The empty asm keeps the
// compiler from turning the four loads back into one.
inline Lanes lanes_of(float a, float b, float c, float d) {
  __asm__("" : "+x"(a), "+x"(b), "+x"(c), "+x"(d));
  return Lanes{a, b, c, d};
}
// The four values at p, read so.
inline Lanes gather_lanes(const float* p) { return lanes_of(p[0], p[1], p[2], p[3]); }

// |v| lane by lane (the sign bit cleared, so NaN stays NaN).
inline Lanes abs_lanes(Lanes v) {
  return reinterpret_cast<Lanes>(reinterpret_cast<LaneMask>(v) & 0x7fffffff);
}

// Four vectors as the rows of a 4 x 4 matrix turned into its columns: afterwards a holds the first
// lane of each, b the second, and so on. Inlined everywhere, also into functions built for AVX2.
[[gnu::always_inline]] inline void transpose_lanes(Lanes& a, Lanes& b, Lanes& c, Lanes& d) {
  const Lanes t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
  const Lanes t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5), t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
  a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
  b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
  c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
  d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// Whether every lane, or any lane, of a comparison's mask is set: one sign-bit gather, not four
// lane reads.
inline bool all_lanes(LaneMask m) { return __builtin_ia32_movmskps(reinterpret_cast<Lanes>(m)) == 15; }
inline bool any_lane(LaneMask m) { return __builtin_ia32_movmskps(reinterpret_cast<Lanes>(m)) != 0; }

// Frames rounded up to whole vectors; the caller zero-fills the padding it reads.
constexpr size_t whole_lanes(size_t n) { return (n + 3) & ~size_t{3}; }

// Repeats the last of n values (n >= 1) up to whole vectors, so that a pass four frames at a time
// may read past the run; v must hold whole_lanes(n) places.
inline void pad_lanes(float* v, size_t n) {
  for (size_t i = n; i < whole_lanes(n); ++i) v[i] = v[n - 1];
}

}  // namespace plenvor::dsp
