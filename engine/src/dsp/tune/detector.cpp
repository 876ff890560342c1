#include "dsp/tune/detector.h"

#include <algorithm>
#include <cmath>

#include "dsp/tune/dot.h"
#include "dsp/tune/peak.h"

namespace plenvor::dsp::tune {
namespace {

constexpr float SILENT_POWER = 2.5e-7f;
constexpr float SILENT_BELOW_PEAK = 2.5e-4f;  // 36 dB
constexpr float PEAK_FALL = 0.98f;
constexpr float MIN_PEAK = 0.2f;
constexpr float FIRST_PEAK = 0.9f;
constexpr float NEAR_PEAK = 0.85f;
constexpr float NEAR = 0.2f;         // a peak within 20 % of the period held
constexpr float JUMP_AGREE = 0.08f;  // a jump's analyses agree within 8 %
constexpr float LOCK_AGREE = 0.1f;   // candidates that lock agree within 10 %
constexpr float VOICED_LOCKED = 0.55f, VOICED_UNLOCKED = 0.8f;

uint8_t saturating_add(uint8_t v) { return v == 255 ? v : uint8_t(v + 1); }

struct Refined {
  float period, value;
};

// The peak at nsdf index `at` (lag `lag`), refined between lags.
Refined refine(const float* n, uint32_t at, uint32_t lag) {
  const PeakFit fit = fit_peak(n[at - 1], n[at], n[at + 1]);
  return {float(lag) + fit.offset, fit.value};
}

}  // namespace

void Detector::configure(float sample_rate, float low_hz, float high_hz) {
  decim = std::max<uint32_t>(1, uint32_t(std::round(sample_rate / 12000.0f)));
  rate = sample_rate / float(decim);
  pre.set(FilterKind::LowPass, sample_rate, 2600.0f, 0.707f, 0.0f);
  post.set(FilterKind::HighPass, rate, 45.0f, 0.707f, 0.0f);
  reset();
  set_range(low_hz, high_hz);
}

void Detector::reset() {
  pre.reset();
  post.reset();
  acc = 0.0f;
  decim_count = 0;
  history.fill(0.0f);
  period = confidence = 0.0f;
  write_count = 0;
  hop_count = 0;
  peak_power = last_candidate = 0.0f;
  locked = false;
  voiced_hops = unvoiced_hops = jump_hops = 0;
}

void Detector::set_range(float low_hz, float high_hz) {
  // Held within [0, 1e6] before the conversion, so that no range can make it overflow.
  const auto lag = [](float v) { return uint32_t(v > 0.0f ? std::min(v, 1e6f) : 0.0f); };
  min_lag = std::max(lag(std::floor(rate / high_hz)), 3u);
  max_lag = std::min(lag(std::ceil(rate / low_hz)), 258u);
}

bool Detector::feed(float x) {
  const uint64_t before = write_count;
  feed_quiet(&x, 1);
  if (write_count == before || hop_count < hop_length()) return false;
  hop_count = 0;
  analyse();
  return true;
}

void Detector::feed_quiet(const float* x, size_t n) {
  // The filters and the decimator's state in locals, which the stores to the history cannot
  // alias.
  Biquad low = pre, high = post;
  float sum = acc, sign = dither;
  uint32_t count = decim_count, produced = 0;
  for (size_t i = 0; i < n; ++i) {
    sum += filtered(low, x[i] + 1e-15f);
    if (++count < decim) continue;
    const float u = sum / float(decim) - sign;
    sign = -sign;
    sum = 0.0f;
    count = 0;
    history[(write_count + produced) % HISTORY] = filtered(high, u);
    ++produced;
  }
  pre = low;
  post = high;
  acc = sum;
  dither = sign;
  decim_count = count;
  write_count += produced;
  hop_count += produced;
}

void Detector::analyse() {
  // The lags searched and the window compared: narrowed around a period held.
  const bool tracking = locked && period > 0.0f;
  uint32_t lo_lag = min_lag, hi_lag = max_lag;
  uint32_t w = std::max(max_lag, 48u);
  if (tracking) {
    lo_lag = std::max(min_lag, uint32_t(0.45f * period));
    hi_lag = std::min(max_lag, uint32_t(std::ceil(2.2f * period)));
    w = std::clamp(uint32_t(1.25f * period), 48u, std::max(max_lag, 48u));
  }
  const uint32_t lo = std::max(lo_lag > 0 ? lo_lag - 1 : 0u, 2u);
  const uint32_t hi = std::min(std::max(hi_lag + 1, lo + 3), MAX_HI);
  const uint32_t total = hi + w;
  const uint64_t oldest = write_count - total;  // wraps like the history's indices
  const size_t from = oldest % HISTORY, before_end = std::min<size_t>(total, HISTORY - from);
  std::copy_n(history.begin() + from, before_end, frame.begin());
  std::copy_n(history.begin(), total - before_end, frame.begin() + before_end);

  const float* f = frame.data();
  const float* r = f + hi;  // the newest w samples
  const double er = dot(r, r, w);
  const float power = float(er / w);
  peak_power = std::max(power, PEAK_FALL * peak_power);
  if (!(power > SILENT_POWER && power > SILENT_BELOW_PEAK * peak_power)) {
    confidence = 0.0f;
    return unvoiced();
  }

  // A range too narrow for a peak (fewer than three values) is never voiced.
  if (hi < lo + 2) {
    confidence = 0.0f;
    return unvoiced();
  }
  // Normalised square difference per lag; the lagged window's energy slides one sample per lag.
  const uint32_t count = hi - lo + 1;
  lagged_dots(r, f + hi - lo, w, count, nsdf.data());
  // The energies first (one serial sum), then the divisions, which do not wait on each other.
  double denominator[NSDF];
  double el = dot(f + hi - lo, f + hi - lo, w);
  for (uint32_t lag = lo; lag <= hi; ++lag) {
    const float* lagged = f + hi - lag;
    denominator[lag - lo] = er + el + 1e-12;
    if (lag < hi) {
      const double in = lagged[-1], out = lagged[w - 1];
      el = std::max(el + in * in - out * out, 0.0);
    }
  }
  for (uint32_t i = 0; i < count; ++i) nsdf[i] = float(2.0 * double(nsdf[i]) / denominator[i]);

  // Local peaks and the highest of them.
  const float* n = nsdf.data();
  float top = 0.0f;
  bool any = false;
  for (uint32_t i = 1; i + 1 < count; ++i)
    if (n[i - 1] < n[i] && n[i] >= n[i + 1]) top = any ? std::max(top, n[i]) : n[i], any = true;
  if (!any || !(top > MIN_PEAK)) {
    confidence = 0.0f;
    return unvoiced();
  }

  // Candidates: the first strong peak, and (while tracking) the strong peak nearest the period held.
  Refined first{0.0f, 0.0f}, near{0.0f, 0.0f};
  bool has_first = false, has_near = false;
  float near_distance = 0.0f;
  for (uint32_t i = 1; i + 1 < count; ++i) {
    if (!(n[i - 1] < n[i] && n[i] >= n[i + 1])) continue;
    if (!has_first && n[i] >= FIRST_PEAK * top) first = refine(n, i, lo + i), has_first = true;
    if (tracking && n[i] >= NEAR_PEAK * top) {
      const Refined p = refine(n, i, lo + i);
      const float distance = std::fabs(p.period / period - 1.0f);
      if (distance < NEAR && (!has_near || distance < near_distance))
        near = p, near_distance = distance, has_near = true;
    }
  }

  Refined candidate = first;
  if (has_near) {
    candidate = near;
    jump_hops = 0;
  } else if (tracking) {
    // The pitch moved by 20 % or more: accepted on the third analysis in a row that agrees.
    candidate.value = first.value;
    candidate.period = period;
    if (jump_hops == 0 || std::fabs(first.period / jump_period - 1.0f) >= JUMP_AGREE) {
      jump_period = first.period;
      jump_hops = 1;
    } else {
      ++jump_hops;
      if (jump_hops > 2) candidate.period = first.period;
    }
  }
  confidence = candidate.value;
  const float needed = locked ? VOICED_LOCKED : VOICED_UNLOCKED;
  if (candidate.period > 0.0f && candidate.value >= needed) return voiced(candidate.period);
  unvoiced();
}

void Detector::unvoiced() {
  unvoiced_hops = saturating_add(unvoiced_hops);
  voiced_hops = 0;
  last_candidate = 0.0f;
  if (locked && unvoiced_hops >= 2) {
    locked = false;
    period = 0.0f;
  } else if (!locked) {
    period = 0.0f;
  }
}

void Detector::voiced(float candidate) {
  if (locked) {
    voiced_hops = saturating_add(voiced_hops);
  } else if (last_candidate > 0.0f && std::fabs(candidate / last_candidate - 1.0f) < LOCK_AGREE) {
    voiced_hops = saturating_add(voiced_hops);
    if (voiced_hops >= 3) {
      locked = true;
      jump_hops = 0;
    }
  } else {
    voiced_hops = 1;
  }
  unvoiced_hops = 0;
  last_candidate = candidate;
  period = candidate;
}

}  // namespace plenvor::dsp::tune
