/*
 * Makes test signals, drives processors with them and measures the results. The generators return
 * mono vectors, which stereo() copies to both channels. The functions that drive a processor
 * overwrite the signal with its output, and the measurements then read a channel or a meter track
 * as a plain span.
 */
#include "support/signal.h"

#include <algorithm>
#include <cmath>

#include "dsp/tap.h"

namespace plenvor::test {

std::vector<float> sine(double freq, double sample_rate, size_t frames, double amplitude) {
  std::vector<float> v(frames);
  for (size_t i = 0; i < frames; ++i)
    v[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * freq * static_cast<double>(i) / sample_rate));
  return v;
}

std::vector<float> steady(size_t frames, float amplitude) {
  std::vector<float> v(frames);
  for (size_t i = 0; i < frames; ++i) v[i] = i % 2 ? -amplitude : amplitude;
  return v;
}

std::vector<float> pink_noise(uint32_t seed, size_t frames, double amplitude) {
  static constexpr double B[4] = {0.049922035, -0.095993537, 0.050612699, -0.004408786};
  static constexpr double A[4] = {1.0, -2.494956002, 2.017265875, -0.522189400};
  std::vector<float> v(frames);
  // Xorshift never leaves zero, so a zero seed gives silence.
  uint32_t x = seed;
  double z[3] = {};  // transposed direct form II, as scipy.signal.lfilter runs it
  for (size_t i = 0; i < frames; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Reading the state as signed gives white noise from -1 up to, but not including, 1.
    const double white = static_cast<double>(static_cast<int32_t>(x)) / 2147483648.0;
    const double y = B[0] * white + z[0];
    z[0] = B[1] * white + z[1] - A[1] * y;
    z[1] = B[2] * white + z[2] - A[2] * y;
    z[2] = B[3] * white - A[3] * y;
    v[i] = static_cast<float>(amplitude * y);
  }
  return v;
}

Stereo stereo(std::vector<float> mono) { return Stereo{mono, mono}; }

std::vector<float> mix(const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<float> v(std::max(a.size(), b.size()), 0.0f);
  for (size_t i = 0; i < a.size(); ++i) v[i] += a[i];
  for (size_t i = 0; i < b.size(); ++i) v[i] += b[i];
  return v;
}

std::vector<float> meter_track(dsp::Processor& p, Stereo& signal, float sample_rate, size_t meter) {
  dsp::ProcessCtx ctx;
  ctx.sample_rate = sample_rate;
  const auto tap = p.tap();
  const dsp::TapReader reader(tap);  // read as an editor reads it
  std::vector<float> track(signal.size());
  for (size_t i = 0; i < signal.size(); ++i) {
    p.process(std::span(signal.left).subspan(i, 1), std::span(signal.right).subspan(i, 1), ctx);
    track[i] = tap->meter(meter);
  }
  return track;
}

// For a track of 0, 0.5, 0.75 and a rising level of 0.6 from frame 0 the answer is 2.
size_t frames_to_reach(std::span<const float> track, size_t from, float level, bool rising) {
  size_t i = from;
  while (i < track.size() && (rising ? track[i] < level : track[i] > level)) ++i;
  return i - from;
}

// Both levels are fractions of the value just before the fall, so the track should start near zero
// and have settled by then. A one-pole rise with a time constant of 100 frames reaches 63.2 % at
// frame 99 after the step, and the added frame makes that 100. `fall` must be at least 1.
StepTimes step_time_constants(std::span<const float> track, size_t step, size_t fall) {
  const float full = track[fall - 1];
  const double up = double(frames_to_reach(track, step, float((1.0 - std::exp(-1.0)) * full), true)) + 1.0;
  const double down = double(frames_to_reach(track, fall, float(std::exp(-1.0) * full), false)) + 1.0;
  return {up, down, full};
}

// `block` must not be zero, or the loop would never advance, and a key must be at least as long as
// the signal because it is sliced at the same offsets.
void run(dsp::Processor& p, Stereo& signal, float sample_rate, size_t block, const Stereo* key) {
  dsp::ProcessCtx ctx;
  ctx.sample_rate = sample_rate;
  for (size_t at = 0; at < signal.size(); at += block) {
    const size_t n = std::min(block, signal.size() - at);
    if (key)
      ctx.sidechain =
          dsp::Sidechain{std::span(key->left).subspan(at, n), std::span(key->right).subspan(at, n)};
    p.process(std::span(signal.left).subspan(at, n), std::span(signal.right).subspan(at, n), ctx);
  }
}

double mean_note(std::span<const float> x, double sample_rate, double from_s, double to_s) {
  double sum = 0.0, last = -1.0;
  size_t n = 0;
  // Starting one frame late keeps x[i - 1] inside the window; an end time past the signal is cut
  // to its length.
  for (size_t i = size_t(from_s * sample_rate) + 1; i < size_t(to_s * sample_rate) && i < x.size(); ++i) {
    if (!(x[i - 1] < 0.0f && x[i] >= 0.0f)) continue;
    // The crossing is interpolated between the two samples: from -0.25 to 0.75 it lies a quarter
    // of a frame after the first.
    const double at = double(i - 1) + double(x[i - 1]) / double(x[i - 1] - x[i]);
    // Each pair of crossings gives one period and one note, and the notes are averaged, not the
    // frequencies. A period of 100 frames at 48 kHz is 480 Hz, about note 70.5.
    if (last >= 0.0) sum += 69.0 + 12.0 * std::log2(sample_rate / (at - last) / 440.0), ++n;
    last = at;
  }
  // Fewer than two crossings give no period, hence NaN.
  return n ? sum / double(n) : NAN;
}

double tone_amplitude(std::span<const float> x, double freq, double sample_rate) {
  const size_t n = x.size();
  double re = 0.0, im = 0.0, wsum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n));
    const double ph = 2.0 * M_PI * freq * static_cast<double>(i) / sample_rate;
    re += w * x[i] * std::cos(ph);
    im += w * x[i] * std::sin(ph);
    wsum += w;
  }
  // A tone of amplitude 1 correlates to about half the window's sum, so doubling and dividing by
  // that sum restores 1. Taking both the cosine and sine parts makes the result independent of
  // phase.
  return 2.0 * std::hypot(re, im) / wsum;
}

// The floor keeps the logarithm finite: zero comes out as -600 dB.
double to_db(double linear) { return 20.0 * std::log10(std::max(linear, 1e-30)); }

bool all_finite(std::span<const float> x) {
  return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

bool any_subnormal(std::span<const float> x) {
  return std::any_of(x.begin(), x.end(), [](float v) { return std::fpclassify(v) == FP_SUBNORMAL; });
}

}  // namespace plenvor::test
