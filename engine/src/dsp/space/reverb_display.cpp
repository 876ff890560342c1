/*
 * Works out the panel's figures from a parameter map and the algorithm table alone, keeping no
 * state. The classic algorithm takes its own short path; the others scale their table row by size.
 * For the decay, rt60 turns the mean loop trip into a gain and has damping_coef, which the
 * network's line targets also use, supply the filter coefficient.
 */
#include "dsp/space/reverb_display.h"

#include <algorithm>
#include <cmath>

#include "dsp/choice.h"
#include "dsp/space/reverb_table.h"

namespace plenvor::dsp::space {

namespace {
unsigned algo_of(const ParamMap& p) { return choice(get(p, "algo", 0.0f), 0, 5); }
float scale_of(const ParamMap& p) { return std::clamp(get(p, "size", 0.6f), 0.0f, 1.0f) + 0.5f; }

// The gain at f of the one-pole low-pass y = (1 - j) x + j y[-1].
float one_pole_gain(float j, float sample_rate, float f) {
  return (1.0f - j) / std::sqrt(j * j + 1.0f - 2.0f * j * std::cos(2.0f * float(M_PI) * f / sample_rate));
}
}  // namespace

float damping_coef(float log_gain, float damping, float sample_rate) {
  // The extra gain per trip wanted from the filter at the reference frequency: damping 0.4 with
  // log_gain -0.1 gives 10^-0.0515, about 0.89. Held below 1 so that z, the divisor below, stays
  // above 0.
  const float m =
      std::clamp(std::pow(10.0f, log_gain * (1.0f / (1.0f - 0.85f * std::min(damping, 1.0f)) - 1.0f)),
                 0.0001f, 0.99999f);
  const float u = m * m;
  const float v =
      1.0f - u * std::cos(2.0f * float(M_PI) * std::min(0.45f * sample_rate, 8000.0f) / sample_rate);
  const float z = 1.0f - u;
  // Setting one_pole_gain to m gives z j^2 - 2 v j + z = 0; the roots multiply to 1, and the
  // smaller is the stable one.
  return std::clamp((v - std::sqrt(std::max(v * v - z * z, 0.0f))) / z, 0.0f, 0.999f);
}

float classic_rt60(float size, float damping, float sample_rate, float freq_hz) {
  const float d = std::clamp(damping, 0.0f, 1.0f) * 0.4f;
  const float room = std::clamp(size, 0.0f, 1.0f) * 0.28f + 0.7f;
  const float g = std::clamp(room * one_pole_gain(d, sample_rate, freq_hz), 0.001f, 0.9995f);
  // 60 dB is three decades of gain: size 1 undamped gives g = 0.98, about 10.7 s.
  return -3.0f * (1378.0f / 44100.0f) / std::log10(g);
}

float build_secs(const ParamMap& params) {
  const unsigned algo = algo_of(params);
  if (algo == CLASSIC) return 0.03f;
  const AlgoRow& row = algo_row(algo);
  float sum = 2.0f * row.lines[0];
  for (float d : row.diffusers) sum += d;
  return scale_of(params) * sum / 1000.0f;
}

std::vector<std::pair<float, float>> early_taps(const ParamMap& params) {
  std::vector<std::pair<float, float>> out;
  const unsigned algo = algo_of(params);
  if (algo == CLASSIC) return out;
  const AlgoRow& row = algo_row(algo);
  // Full level from `early` 0.5 upwards, as in run_network; at 0 the list stays empty.
  const float level = std::min(2.0f * get(params, "early", 1.0f), 1.0f) * row.early_level;
  const float scale = scale_of(params);
  for (const auto& tap : row.taps)
    if (tap[1] > 0.0f && level > 0.0f)
      out.emplace_back(tap[0] * scale / 1000.0f, 20.0f * std::log10(std::max(tap[1] * level, 1e-9f)));
  return out;
}

double predelay_secs(const ParamMap& params, double bpm) {
  const double sync = get(params, "predelay_sync", 0.0f);
  // A sync above 0 counts beats and overrides the milliseconds: 0.5 at 120 bpm is 0.25 s.
  if (sync > 0.0) return sync * 60.0 / std::max(bpm, 1.0);
  return get(params, "predelay_ms", 20.0f) / 1000.0;
}

float rt60(const ParamMap& params, float sample_rate, float freq_hz) {
  const float f = std::min(std::max(freq_hz, 1.0f), 0.49f * sample_rate);
  const unsigned algo = algo_of(params);
  if (algo == CLASSIC)
    return classic_rt60(get(params, "size", 0.6f), get(params, "damping", 0.4f), sample_rate, f);
  const AlgoRow& row = algo_row(algo);
  const float decay = std::max(get(params, "decay_s", 1.8f), 0.05f);
  float mean = 0.0f;
  for (float l : row.lines) mean += l / 8.0f;
  const float trip = (row.line_allpass_ms + mean) * scale_of(params) / 1000.0f;
  const float log_gain = -3.0f * trip / decay;
  const auto damping = params.find("damping");
  // An absent damping is not undamped: it takes the 0.4 default below.
  const bool undamped = damping != params.end() && damping->second < 0.001;
  const float j = undamped ? 0.0f : damping_coef(log_gain, get(params, "damping", 0.4f), sample_rate);
  const float g =
      std::clamp(std::pow(10.0f, log_gain) * one_pole_gain(j, sample_rate, f), 0.000001f, 0.99999f);
  return -3.0f * trip / std::log10(g);
}

}  // namespace plenvor::dsp::space
