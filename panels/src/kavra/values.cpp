// The kit's value scales, value texts and colour maths.
#include <algorithm>
#include <cmath>

#include "dsp/kavra/vocabulary.h"
#include "kavra/kit.h"
#include "kit/fmt.h"
#include "param/drag_maps.h"

namespace plenvor::panels::kavra {

namespace {

// The value in fixed notation; a value that rounds to zero has no sign, so "-0" and "+0" never show.
std::string fixed(double v, int decimals, bool sign) {
  std::string text = kit::fixed(v, decimals, sign);
  // Text without any digit from 1 to 9 is a zero: "-0" becomes "0", while "-0.4" keeps its sign.
  if (text.find_first_not_of("+-0.") == std::string::npos && (text[0] == '-' || text[0] == '+'))
    text.erase(0, 1);
  return text;
}

}  // namespace

// Answers null for an unknown name. The pointer leads into KAVRA_PARAMS itself, which fmt_val
// needs to find an enum's names.
const dsp::ParamSpec* spec(std::string_view name) {
  const auto i = dsp::kavra::index(name);
  return i ? &dsp::kavra::KAVRA_PARAMS[*i] : nullptr;
}

double norm(const dsp::ParamSpec& s, double value) { return param::norm_kavra(s, value); }

double denorm(const dsp::ParamSpec& s, double position) { return param::denorm_kavra(s, position); }

std::string fmt_val(const dsp::ParamSpec& s, double v) {
  const std::string_view u = s.unit;
  // A parameter without a unit is a fraction shown in percent, signed only when its range goes
  // below zero.
  if (u.empty()) return fixed(v * 100, 0, s.min < 0) + "%";
  if (u == "Hz") return v < 1000 ? fixed(v, 0, false) + " Hz" : fixed(v / 1000, 2, false) + " kHz";
  if (u == "ms") {
    if (v < 10) return fixed(v, 1, false) + " ms";
    if (v < 1000) return fixed(v, 0, false) + " ms";
    return fixed(v / 1000, 2, false) + " s";
  }
  if (u == "dB") return fixed(v, 1, false) + " dB";
  if (u == "st") return fixed(v, 0, true) + " st";
  if (u == "cents") return fixed(v, 0, true) + " ct";
  if (u == "enum") {
    // The index comes from the address of `s`, so an enum's spec has to be the table's own element
    // and not a copy.
    const size_t at = static_cast<size_t>(&s - dsp::kavra::KAVRA_PARAMS);
    if (at >= std::size(dsp::kavra::KAVRA_PARAMS)) return {};
    const auto names = dsp::kavra::enum_names(at);
    // A NaN passes through max unchanged and is caught by the finite test below. Values past the
    // last name give an empty text.
    const double i = std::max(std::round(v), 0.0);
    if (!names || !std::isfinite(i) || i >= static_cast<double>(names->size())) return {};
    return std::string((*names)[static_cast<size_t>(i)]);
  }
  return fixed(v, 2, false);
}

// Values that are not finite are dropped here, so they never reach the host.
void sset(host::PanelHost& host, ParamRef param, double value) {
  if (std::isfinite(value)) host.send(param, value, std::nullopt);
}

Rgba alpha(Rgba c, float t) {
  // The fraction is dropped; the small margin keeps alphas given as n / 255 at n.
  const int a = std::min(static_cast<int>(std::clamp(t, 0.0f, 1.0f) * 255 + 1e-3f), 255);
  const auto pre = [a](uint8_t ch) { return static_cast<uint8_t>(std::lround(ch * a / 255.0)); };
  return {pre(c.r), pre(c.g), pre(c.b), static_cast<uint8_t>(a)};
}

// `t` is not limited, so values outside 0..1 extrapolate until the channel clamp stops them. The
// result is opaque.
Rgba mixc(Rgba a, Rgba b, float t) {
  const auto ch = [t](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(std::clamp(std::lround(x + t * (y - x)), 0L, 255L));
  };
  return {ch(a.r, b.r), ch(a.g, b.g), ch(a.b, b.b), 255};
}

// Gives n segments and so n + 1 points, both ends included. An n below 1 counts as 1.
std::vector<ImVec2> arc_pts(ImVec2 c, float radius, float from, float to, int n) {
  std::vector<ImVec2> pts;
  const int steps = std::max(n, 1);
  pts.reserve(static_cast<size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
    pts.emplace_back(c.x + radius * std::cos(a), c.y + radius * std::sin(a));
  }
  return pts;
}

// Negative and non-finite values become 0. There is no upper limit, so callers must handle an
// index past their last choice.
size_t seg_index(double value) {
  const double r = kit::round_half_away(value);
  return std::isfinite(r) && r > 0 ? static_cast<size_t>(r) : 0;
}

WaveMix wave_mix(double wave, double shape) {
  const auto pulse = [shape](double centre) {
    // The shape moves the pulse width by up to 0.38 either way from the centre. For wave 4, shape
    // 1 gives 0.68, and shape 0 gives -0.08, which is clamped to 0.03.
    return WaveMix{0, 0, 1, static_cast<float>(std::clamp((shape - 0.5) * 0.76 + centre, 0.03, 0.97))};
  };
  switch (seg_index(wave)) {
    case 0: return {1, 0, 0, 0.5f};
    case 1: return {0.5f, 0.5f, 0, 0.5f};
    case 2: return {0, 1, 0, 0.5f};
    case 3: return pulse(0.5);
    case 4: return pulse(0.3);
    case 5: return pulse(0.12);
    default: break;
  }
  // Any other wave sweeps by shape: the first third fades between the first two waveforms, the
  // second fades to the pulse (0.5 gives equal halves), and the last narrows the pulse from 0.5 to
  // 0.06.
  const float v = static_cast<float>(std::clamp(shape, 0.0, 1.0));
  if (v < 1.0f / 3) return {1 - 3 * v, 3 * v, 0, 0.5f};
  if (v < 2.0f / 3) {
    const float u = 3 * (v - 1.0f / 3);
    return {0, 1 - u, u, 0.5f};
  }
  return {0, 0, 1, 0.5f - 1.32f * (v - 2.0f / 3)};
}

float wave_sample(const WaveMix& m, float p) {
  float s = 0;
  if (m.saw > 0) s += m.saw * (2 * p - 1);
  // A pulse of this width averages 2 * width - 1; subtracting that keeps it centred on zero.
  if (m.square > 0) s += m.square * ((p < m.width ? 1.0f : -1.0f) - (2 * m.width - 1));
  if (m.tri > 0) s += m.tri * (1 - 4 * std::fabs(p - 0.5f));
  return std::clamp(s, -1.3f, 1.3f);
}

}  // namespace plenvor::panels::kavra
