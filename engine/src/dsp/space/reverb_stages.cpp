#include "dsp/space/reverb_stages.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "dsp/approx.h"
#include "dsp/avx2_clones.h"
#include "dsp/biquad_lanes.h"
#include "dsp/flush.h"
#include "dsp/follow_step.h"
#include "dsp/lanes.h"
#include "dsp/wide.h"

namespace plenvor::dsp::space {

namespace {

// The same steps on one frame (float), four (Lanes) or eight (Wide): a pass runs its body four
// frames at a time (or eight, then four) and then frame by frame over what is left.
inline float load(const float* p, float) { return *p; }
inline Lanes load(const float* p, Lanes) { return load_lanes(p); }
[[gnu::always_inline]] inline Wide load(const float* p, Wide) { return load_wide(p); }
inline void store(float* p, float v) { *p = v; }
inline void store(float* p, Lanes v) { store_lanes(p, v); }
[[gnu::always_inline]] inline void store(float* p, Wide v) { store_wide(p, v); }
inline float magnitude(float v) { return std::fabs(v); }
inline Lanes magnitude(Lanes v) { return abs_lanes(v); }
[[gnu::always_inline]] inline Wide magnitude(Wide v) {
  return reinterpret_cast<Wide>(reinterpret_cast<WideInt>(v) & 0x7fffffff);
}
inline float log2_of(float v) { return log2_fast(v); }
inline Lanes log2_of(Lanes v) { return log2_lanes(v); }
inline float exp2_of(float v) { return exp2_fast(v); }
inline Lanes exp2_of(Lanes v) { return exp2_lanes(v); }
// A constant as the one frame or the four.
template <class V>
V like(float v) {
  if constexpr (std::is_same_v<V, float>) {
    return v;
  } else {
    return splat(v);
  }
}

template <class Body>
void frames(size_t n, Body&& body) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) body(i, Lanes{});
  for (; i < n; ++i) body(i, 0.0f);
}

// frames, eight at a time first: for the passes built twice with PLENVOR_AVX2_CLONES, whose body
// goes inline (a lambda marked PASS_INLINE).
#define PASS_INLINE __attribute__((always_inline))
template <class Body>
[[gnu::always_inline]] inline void wide_frames(size_t n, Body&& body) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) body(i, Wide{});
  for (; i + 4 <= n; i += 4) body(i, Lanes{});
  for (; i < n; ++i) body(i, 0.0f);
}

// flush_small of one value kept in a vector register, for serial chains: the same value without
// a round trip through the integer registers.
inline float flush_one(float v) { return flush_small(splat(v))[0]; }

}  // namespace

void filter_pair(Biquad& left_section, Biquad& right_section, float* left, float* right, size_t n) {
  BiquadLanes pair = paired(left_section, right_section);
  for (size_t i = 0; i < n; ++i) {
    const Lanes y = pair.tick(Lanes{left[i], right[i], 0.0f, 0.0f});
    left[i] = y[0];
    right[i] = y[1];
  }
  unpair(pair, left_section, right_section);
}

void widen(float* left, float* right, const float* width, float gain, size_t n) {
  frames(n, [&](size_t i, auto kind) {
    const auto l = load(left + i, kind), r = load(right + i, kind), w = load(width + i, kind);
    const auto near = 0.5f + w * 0.5f, far = 0.5f - w * 0.5f;
    store(left + i, gain * (l * near + r * far));
    store(right + i, gain * (r * near + l * far));
  });
}

void duck_gains(Duck& duck, const float* levels, const float* amounts, float* gains, size_t n) {
  const auto off = [](float amount) { return amount <= 0.0001f; };
  int on = 0;  // counted without an early exit, so that the count goes a vector at a time
  for (size_t i = 0; i < n; ++i) on += off(amounts[i]) ? 0 : 1;
  if (duck.db < 0.001f && on == 0) {
    duck.level = duck.db = 0.0f;
    std::fill(gains, gains + n, 1.0f);
    return;
  }
  // The reduction in dB the followed level asks for, and the gain of a reduction.
  const auto goal = [](auto level, auto amount) {
    using V = decltype(level);
    level = level < 1e-9f ? like<V>(1e-9f) : level;
    const auto above = (6.0205999f * log2_of(level) + 45.0f) / 20.0f;
    return 24.0f * amount * (above < 0.0f ? like<V>(0.0f) : 1.0f < above ? like<V>(1.0f) : above);
  };
  const auto gain = [](auto db) { return exp2_of(db * -0.16609640f); };  // 10^(-dB / 20)
  if (std::none_of(amounts, amounts + n, off)) {
    // Ducking all through: the two followers, each a recursion alone, and the curves between them.
    float level = duck.level, db = duck.db;
    for (size_t i = 0; i < n; ++i)
      gains[i] = level = flush_one(follow_step(level, levels[i], duck.level_attack, duck.level_release));
    frames(n, [&](size_t i, auto kind) {
      store(gains + i, goal(load(gains + i, kind), load(amounts + i, kind)));
    });
    for (size_t i = 0; i < n; ++i)
      gains[i] = db = flush_one(follow_step(db, gains[i], duck.gain_attack, duck.gain_release));
    frames(n, [&](size_t i, auto kind) { store(gains + i, gain(load(gains + i, kind))); });
    duck.level = level, duck.db = db;
    return;
  }
  // Turning on or off within the run: frame by frame, resting while off with nothing to release.
  for (size_t i = 0; i < n; ++i) {
    if (off(amounts[i]) && duck.db < 0.001f) {
      duck.level = duck.db = 0.0f;
      gains[i] = 1.0f;
      continue;
    }
    duck.level = flush_one(follow_step(duck.level, levels[i], duck.level_attack, duck.level_release));
    duck.db =
        flush_one(follow_step(duck.db, goal(duck.level, amounts[i]), duck.gain_attack, duck.gain_release));
    gains[i] = gain(duck.db);
  }
}

PLENVOR_AVX2_CLONES void dry_levels(const float* left, const float* right, float* levels, size_t n) {
  wide_frames(n, [&](size_t i, auto kind) PASS_INLINE {
    const auto l = magnitude(load(left + i, kind)), r = magnitude(load(right + i, kind));
    store(levels + i, flush_small(l < r ? r : l));
  });
}

PLENVOR_AVX2_CLONES void wet_mix(const float* wet_left, const float* wet_right, const float* gain,
                                 const float* mix, float* dry_left, float* dry_right, float* wet_peaks,
                                 size_t n) {
  wide_frames(n, [&](size_t i, auto kind) PASS_INLINE {
    const auto g = load(gain + i, kind), m = load(mix + i, kind);
    const auto wl = flush_small(load(wet_left + i, kind) * g),
               wr = flush_small(load(wet_right + i, kind) * g);
    const auto pl = magnitude(wl), pr = magnitude(wr);
    store(wet_peaks + i, pl < pr ? pr : pl);
    store(dry_left + i, m * wl + (1.0f - m) * load(dry_left + i, kind));
    store(dry_right + i, m * wr + (1.0f - m) * load(dry_right + i, kind));
  });
}

}  // namespace plenvor::dsp::space
