// The envelope graph's time scale and curve.
#include <algorithm>
#include <cmath>

#include "kavra/envelope_shape.h"

namespace plenvor::panels::kavra {

namespace {

double root(double ms) { return std::cbrt(std::max(ms, 0.0) / 10000); }

}  // namespace

EnvScale env_scale(double attack_ms, double decay_ms, double release_ms) {
  EnvScale s{root(attack_ms), root(decay_ms), root(release_ms), 0};
  s.total = s.a + s.d + SUSTAIN_WIDTH + s.r;
  return s;
}

std::array<ImVec2, 58> env_curve(const EnvBox& box, const EnvScale& s, double sustain) {
  std::array<ImVec2, 58> pts;
  size_t n = 0;
  const auto put = [&](double t, double level) {
    pts[n++] = ImVec2(box.x_at(s, t), box.w - box.h * static_cast<float>(level));
  };
  put(0, 0);
  // The points add up to 1 + 16 + 20 + 1 + 20 = 58, the array's size; changing a step count means
  // changing both.
  for (int j = 1; j <= 16; ++j) {
    const double e = j / 16.0;
    put(s.a * e, std::min((1 - std::exp(-1.466 * e)) * 1.3, 1.0));
  }
  for (int j = 1; j <= 20; ++j) {
    const double e = j / 20.0;
    put(s.a + s.d * e, sustain + (1 - sustain) * std::exp(-4.6 * e));
  }
  put(s.a + s.d + SUSTAIN_WIDTH, sustain);
  for (int j = 1; j <= 20; ++j) {
    const double e = j / 20.0;
    put(s.a + s.d + SUSTAIN_WIDTH + s.r * e, sustain * std::exp(-4.6 * e));
  }
  return pts;
}

std::array<ImVec2, 3> env_handles(const EnvBox& box, const EnvScale& s, double sustain) {
  return {ImVec2(box.x_at(s, s.a), box.w - box.h), ImVec2(box.x_at(s, s.a + s.d), box.w - box.h * float(sustain)),
          ImVec2(box.m + box.f, box.w)};
}

}  // namespace plenvor::panels::kavra
