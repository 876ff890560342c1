// The tables whose cycles feed back into themselves ("FM Feedback" and the "fm" recipes with
// feedback): every sample waits for the two before it, so one frame cannot go faster than its chain
// of sines. Four frames run side by side instead, one four-lane sine per step for all of them.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "dsp/lanes.h"
#include "dsp/ulvo/partials.h"
#include "dsp/ulvo/recipes.h"
#include "dsp/ulvo/tables.h"

extern "C" __m128 _ZGVbN4v_sinf(__m128);

namespace {

plenvor::dsp::Lanes sin4(plenvor::dsp::Lanes x) {
  return reinterpret_cast<plenvor::dsp::Lanes>(_ZGVbN4v_sinf(reinterpret_cast<__m128>(x)));
}

}  // namespace

namespace plenvor::dsp::ulvo::tables {
namespace {

// y(n) = sin(C t + i1 m + b (y(n-1) + y(n-2))), with m = sin(M1 t + i2 sin(M2 t)) (M2 > 0) or
// sin(M1 t) when `modulated`, for four sets of i1, i2, b at once, over `passes` cycles from rest; the
// last cycle is written to out[lane] (lanes without an output are computed and dropped).
struct Chain {
  float carrier = 1.0f;
  float m1 = 0.0f;
  float m2 = 0.0f;
  bool modulated = false;
  size_t passes = 1;
};

void run(const Chain& c, Lanes i1, Lanes i2, Lanes b, std::array<float*, 4> out) {
  Lanes y1 = splat(0.0f);
  Lanes y2 = splat(0.0f);
  float lanes[4];
  for (size_t pass = 0; pass < c.passes; ++pass) {
    const bool last = pass + 1 == c.passes;
    for (size_t n = 0; n < LONG_CYCLE; ++n) {
      const float th = partials::TWO_PI * partials::long_t(n);
      Lanes arg = splat(c.carrier * th);
      if (c.modulated) {
        Lanes inner = splat(c.m1 * th);
        if (c.m2 > 0.0f) inner = inner + i2 * splat(std::sin(c.m2 * th));
        arg = arg + i1 * sin4(inner);
      }
      const Lanes y = sin4(arg + b * (y1 + y2));
      y2 = y1;
      y1 = y;
      if (last) {
        store_lanes(lanes, y);
        for (size_t j = 0; j < 4; ++j)
          if (out[j]) out[j][n] = lanes[j];
      }
    }
  }
}

}  // namespace

bool feedback_cycles(unsigned index, std::span<const float> positions, std::vector<float>& cycles) {
  const unsigned i = std::min(index, static_cast<unsigned>(FACTORY_TABLES - 1));
  Chain chain;
  // Per frame: i1, i2 and b from the position.
  float (*i1_of)(float, const std::array<float, 6>&) = nullptr;
  float (*i2_of)(float, const std::array<float, 6>&) = nullptr;
  float (*b_of)(float, const std::array<float, 6>&) = nullptr;
  std::array<float, 6> q{};
  if (i == 32) {  // "FM Feedback": sin(t + 0.725 p (y(n-1) + y(n-2))), the fourth of four cycles
    chain.passes = 4;
    i1_of = [](float, const std::array<float, 6>&) { return 0.0f; };
    i2_of = i1_of;
    b_of = [](float p, const std::array<float, 6>&) { return 0.725f * p; };
  } else if (i >= GENERATED_TABLES) {
    const recipes::Recipe& r = recipes::RECIPES[i - GENERATED_TABLES];
    if (std::string_view(r.kind) != "fm" || !(r.params[5] > 0.0f)) return false;
    q = r.params;
    chain = {q[0], q[1], q[3], true, 3};
    i1_of = [](float p, const std::array<float, 6>& k) { return k[2] >= 0.0f ? p * k[2] : -k[2]; };
    i2_of = [](float p, const std::array<float, 6>& k) { return k[2] >= 0.0f ? k[4] : p * k[4]; };
    b_of = [](float p, const std::array<float, 6>& k) { return 0.5f * p * k[5]; };
  } else {
    return false;
  }
  cycles.assign(positions.size() * LONG_CYCLE, 0.0f);
  for (size_t f = 0; f < positions.size(); f += 4) {
    float i1[4] = {};
    float i2[4] = {};
    float b[4] = {};
    std::array<float*, 4> out{};
    for (size_t j = 0; j < 4 && f + j < positions.size(); ++j) {
      const float p = positions[f + j];
      i1[j] = i1_of(p, q);
      i2[j] = i2_of(p, q);
      b[j] = b_of(p, q);
      out[j] = cycles.data() + (f + j) * LONG_CYCLE;
    }
    run(chain, load_lanes(i1), load_lanes(i2), load_lanes(b), out);
  }
  return true;
}

}  // namespace plenvor::dsp::ulvo::tables

namespace plenvor::dsp::ulvo::partials {

void sines(std::span<float> x) {
  size_t i = 0;
  for (; i + 4 <= x.size(); i += 4) store_lanes(x.data() + i, sin4(load_lanes(x.data() + i)));
  for (; i < x.size(); ++i) x[i] = std::sin(x[i]);
}

}  // namespace plenvor::dsp::ulvo::partials
