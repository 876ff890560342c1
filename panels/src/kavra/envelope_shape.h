// The envelope graph's shape: attack, decay and release on a cube-root scale of 0..10 s beside a
// sustain segment of fixed width, and the 58 points of its curve.
#pragma once

#include <array>

#include <imgui.h>

namespace plenvor::panels::kavra {

// The segments' widths in scale units and their sum.
struct EnvScale {
  double a = 0, d = 0, r = 0, total = 0;
};
inline constexpr double SUSTAIN_WIDTH = 0.35;
EnvScale env_scale(double attack_ms, double decay_ms, double release_ms);

// Where the graph lies: left x, width, baseline y and height.
struct EnvBox {
  float m = 0, f = 0, w = 0, h = 0;
  float x_at(const EnvScale& s, double t) const { return m + f * static_cast<float>(t / s.total); }
};

std::array<ImVec2, 58> env_curve(const EnvBox& box, const EnvScale& s, double sustain);

// The three handles: attack peak, decay corner at the sustain level, release end.
std::array<ImVec2, 3> env_handles(const EnvBox& box, const EnvScale& s, double sustain);

}  // namespace plenvor::panels::kavra
