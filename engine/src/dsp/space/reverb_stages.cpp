#include "dsp/space/reverb_stages.h"

#include <algorithm>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/biquad_lanes.h"
#include "dsp/envelope.h"
#include "dsp/flush.h"
#include "dsp/lanes.h"

namespace plenvor::dsp::space {

namespace {

// The same steps on one frame (float) or four (Lanes): a pass runs its body four frames at a time
// and then frame by frame over what is left.
inline float load(const float* p, float) { return *p; }
inline Lanes load(const float* p, Lanes) { return load_lanes(p); }
inline void store(float* p, float v) { *p = v; }
inline void store(float* p, Lanes v) { store_lanes(p, v); }
inline float magnitude(float v) { return std::fabs(v); }
inline Lanes magnitude(Lanes v) { return abs_lanes(v); }

template <class Body>
void frames(size_t n, Body&& body) {
  size_t i = 0;
  for (; i + 4 <= n; i += 4) body(i, Lanes{});
  for (; i < n; ++i) body(i, 0.0f);
}

}  // namespace

void filter_pair(Biquad& left_section, Biquad& right_section, float* left, float* right, size_t n) {
  BiquadLanes pair;
  pair.set_lane(0, left_section);
  pair.set_lane(1, right_section);
  pair.s1 = Lanes{left_section.s1, right_section.s1, 0.0f, 0.0f};
  pair.s2 = Lanes{left_section.s2, right_section.s2, 0.0f, 0.0f};
  for (size_t i = 0; i < n; ++i) {
    const Lanes y = pair.tick(Lanes{left[i], right[i], 0.0f, 0.0f});
    left[i] = y[0];
    right[i] = y[1];
  }
  left_section.s1 = pair.s1[0], left_section.s2 = pair.s2[0];
  right_section.s1 = pair.s1[1], right_section.s2 = pair.s2[1];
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
  const auto resting = [&](size_t i) { return amounts[i] <= 0.0001f && duck.db < 0.001f; };
  if (duck.db < 0.001f && std::all_of(amounts, amounts + n, [](float a) { return a <= 0.0001f; })) {
    duck.level = duck.db = 0.0f;
    std::fill(gains, gains + n, 1.0f);
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    if (resting(i)) {
      duck.level = duck.db = 0.0f;
      gains[i] = 1.0f;
      continue;
    }
    duck.level = flush_small(follow(duck.level, levels[i], duck.level_attack, duck.level_release));
    const float above = (6.0205999f * log2_fast(std::max(duck.level, 1e-9f)) + 45.0f) / 20.0f;
    const float goal = 24.0f * amounts[i] * std::clamp(above, 0.0f, 1.0f);
    duck.db = flush_small(follow(duck.db, goal, duck.gain_attack, duck.gain_release));
    gains[i] = exp2_fast(duck.db * -0.16609640f);  // 10^(-dB / 20)
  }
}

void dry_levels(const float* left, const float* right, float* levels, size_t n) {
  frames(n, [&](size_t i, auto kind) {
    const auto l = magnitude(load(left + i, kind)), r = magnitude(load(right + i, kind));
    store(levels + i, flush_small(l < r ? r : l));
  });
}

void wet_mix(const float* wet_left, const float* wet_right, const float* gain, const float* mix,
             float* dry_left, float* dry_right, float* wet_peaks, size_t n) {
  frames(n, [&](size_t i, auto kind) {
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
