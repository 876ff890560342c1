#include "dsp/builtin/limiter.h"

#include <algorithm>
#include <cmath>

#include "dsp/builtin/limiter_params.h"
#include "dsp/envelope.h"
#include "dsp/lanes.h"
#include "dsp/level.h"

namespace plenvor::dsp::builtin {
namespace {

constexpr float LOOK_AHEAD_S = 0.005f;
constexpr float ATTACK_S = 0.0012f;

float smaller(float a, float b) { return b < a ? b : a; }
float larger(float a, float b) { return b > a ? b : a; }

constexpr Lanes ONES = {1.0f, 1.0f, 1.0f, 1.0f};

Lanes min_lanes(Lanes a, Lanes b) { return b < a ? b : a; }

// w[j] = the smallest of w[j] ... w[length - 1], for the places before length - 1: from the end,
// four places at a time, the running minimum going through the lanes in two steps.
void suffix_minima(float* w, size_t length) {
  size_t j = length - 1;  // w[j] and everything after it are done
  float after = w[j];
  while (j >= 4) {
    j -= 4;
    Lanes least = load_lanes(w + j);
    least = min_lanes(least, __builtin_shufflevector(least, ONES, 1, 2, 3, 4));
    least = min_lanes(least, __builtin_shufflevector(least, ONES, 2, 3, 4, 4));
    least = min_lanes(least, splat(after));
    store_lanes(w + j, least);
    after = least[0];
  }
  while (j-- > 0) w[j] = after = smaller(w[j], after);
}

// peak_of, four frames at a time.
Lanes peak_lanes(Lanes a, Lanes b) {
  const Lanes fa = a < 0.0f ? -a : a, fb = b < 0.0f ? -b : b;
  const Lanes larger = fa > fb ? fa : fb;
  return fb != fb ? fa : larger;
}

}  // namespace

Limiter::Limiter() { set_params({}); }

void Limiter::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  const float frames = sample_rate * LOOK_AHEAD_S;
  latency_ = frames >= 1.0f ? static_cast<uint64_t>(frames) : 0;
  delay_l_.assign(latency_, 0.0f);
  delay_r_.assign(latency_, 0.0f);
  window_.assign(latency_ + 1, 1.0f);
  attack_coef_ = time_coef(ATTACK_S, sample_rate);
  note_steady();
  input_gain_.prepare(sample_rate);
  traces_.prepare(sample_rate);
  meter_.prepare(sample_rate);
  reset();
}

void Limiter::apply_values() {
  const auto& v = values_;
  input_gain_.set(db_to_linear(v[LIMITER_GAIN]));
  ceiling_ = db_to_linear(v[LIMITER_CEILING]);
  release_coef_ = ms_coef(v[LIMITER_RELEASE], sample_rate_);
  note_steady();
}

// The follower's own arithmetic decides whether 1 is a fixed point (a fused pair of steps may
// round away from it): both its single steps and its pairs are tried.
void Limiter::note_steady() {
  const float ones[3] = {1.0f, 1.0f, 1.0f};
  float gains[3];
  follow_run(1.0f, ones, gains, 3, release_coef_, attack_coef_);
  steady_at_one_ = gains[0] == 1.0f && gains[1] == 1.0f && gains[2] == 1.0f;
}

void Limiter::reset() {
  std::fill(delay_l_.begin(), delay_l_.end(), 0.0f);
  std::fill(delay_r_.begin(), delay_r_.end(), 0.0f);
  std::fill(window_.begin(), window_.end(), 1.0f);
  cycle_min_ = 1.0f;
  clear_for_ = latency_;
  gain_ = 1.0f;
  position_ = 0;
  meter_.reset();
}

// The block in runs of RUN frames, each in passes: the input gain and peaks; the needed gains and
// window minimum; the gain's recursion; the delay, gains and clamp. While the window holds only
// ones and the run stays under the ceiling every target is 1, so the window passes are skipped,
// and at a steady gain of 1 so is the recursion: the run is only delayed and clamped, the same
// numbers either way. The audio does not depend on whether a reader holds the tap; the traces and
// the loudness meter, which only the display sees, take the limited runs only while it is read,
// and the meter starts afresh when a reader arrives.
void Limiter::process(std::span<float> left, std::span<float> right, const ProcessCtx& /*ctx*/) {
  if (latency_ == 0 || delay_l_.size() != latency_) return;  // under 200 Hz, or never prepared
  const size_t n = std::min(left.size(), right.size());
  const bool reading = traces_.reading();
  if (traces_.began()) meter_.reset();
  float gain = gain_;
  float* targets = targets_;
  float* applied = applied_;
  for (size_t done = 0; done < n;) {
    const size_t m = std::min(RUN, n - done);
    float* l = left.data() + done;
    float* r = right.data() + done;
    const bool watching = clear_for_ >= latency_;  // only a window of ones can stay so
    if (!(gain_input(l, r, m, reading, watching) > ceiling_) && watching) {
      if (gain == 1.0f && steady_at_one_) {
        delay_and_apply<false>(l, r, nullptr, m);
        if (reading) std::fill_n(applied, m, 1.0f);
      } else {
        std::fill_n(targets, m, 1.0f);
        gain = limit_run(l, r, gain, targets, applied, m);
      }
    } else {
      find_needs(l, r, needs_, m);
      window_targets(needs_, targets, m);
      note_clear(needs_, m);
      gain = limit_run(l, r, gain, targets, applied, m);
    }
    if (reading) {
      meter_.measure({l, m}, {r, m});
      finish_run(l, r, applied, m);
    }
    done += m;
  }
  gain_ = gain;
  if (reading) publish(n);
}

// The gain's recursion over a run and the gains applied to the delayed frames; answers the gain
// after the run. The gain falls toward a lower target with the attack and rises with the release.
float Limiter::limit_run(float* left, float* right, float gain, const float* targets, float* applied,
                         size_t m) {
  gain = follow_run(gain, targets, applied, m, release_coef_, attack_coef_);
  for (size_t k = 0; k < m; ++k) applied[k] = smaller(applied[k], targets[k]);
  delay_and_apply<true>(left, right, applied, m);
  return gain;
}

// Counts the frames since the last need below 1, the run's needs just written.
void Limiter::note_clear(const float* needs, size_t m) {
  size_t last = m;  // one past the last need below 1
  while (last > 0 && needs[last - 1] == 1.0f) --last;
  clear_for_ = std::min(last == 0 ? clear_for_ + m : m - last, latency_);
}

// The meters after a block of `frames` frames.
void Limiter::publish(size_t frames) {
  traces_.set_meter(METER_REDUCTION, -linear_to_db(gain_));
  const Loudness::Readings readings = meter_.publish(frames);
  traces_.set_meter(METER_TRUE_PEAK, readings.hold_db);
  traces_.set_meter(METER_MOMENTARY, readings.momentary);
  traces_.set_meter(METER_SHORT_TERM, readings.short_term);
  traces_.set_meter(METER_TRUE_PEAK_MAX, readings.max_db);
}

// The input gain (a gain of 1 leaves the samples as they are) and the run's input peak, while
// watching or read (else 0); while read, the input trace too, one summary per stretch within a
// trace period.
float Limiter::gain_input(float* left, float* right, size_t m, bool reading, bool watching) {
  if (input_gain_.gliding() || input_gain_.value != 1.0f) {
    float gains[RUN];
    input_gain_.fill(gains, m);
    for (size_t k = 0; k < m; ++k) {
      left[k] *= gains[k];
      right[k] *= gains[k];
    }
  } else {
    input_gain_.running = true;  // as a fill would: from now on a new gain glides
  }
  if (!reading) return watching ? finite_peak(left, right, m) : 0.0f;
  float peak = 0.0f;
  for (size_t k = 0; k < m;) {
    const size_t span = std::min(m - k, size_t{traces_.period_left(TRACE_INPUT)});
    const float stretch = finite_peak(left + k, right + k, span);
    traces_.push_summary(TRACE_INPUT, static_cast<uint32_t>(span), stretch);
    peak = larger(peak, stretch);
    k += span;
  }
  return peak;
}

// The output and gain-reduction traces of a limited run, one summary per stretch within a trace
// period.
void Limiter::finish_run(const float* left, const float* right, const float* applied, size_t m) {
  for (size_t k = 0; k < m;) {
    const size_t span = std::min(m - k, size_t{traces_.period_left(TRACE_OUTPUT)});
    const auto frames = static_cast<uint32_t>(span);
    traces_.push_summary(TRACE_OUTPUT, frames, finite_peak(left + k, right + k, span));
    traces_.push_summary(TRACE_REDUCTION, frames, -linear_to_db(least_of(applied + k, span)));
    k += span;
  }
}

// The smallest of the gains of a stretch, 1 at most.
float Limiter::least_of(const float* applied, size_t m) {
  Lanes least_lanes = splat(1.0f);
  size_t k = 0;
  for (; k + 4 <= m; k += 4) {
    const Lanes g = load_lanes(applied + k);
    least_lanes = g < least_lanes ? g : least_lanes;
  }
  float least = smaller(smaller(least_lanes[0], least_lanes[1]), smaller(least_lanes[2], least_lanes[3]));
  for (; k < m; ++k) least = smaller(least, applied[k]);
  return least;
}

// Swaps the run into the delay lines (the samples of `latency` frames ago come out), applies the
// gains (unless Scaled is false: gains of 1) and clamps to the ceiling, four frames at a time. A
// NaN that comes out of the delay leaves as 0.
template <bool Scaled>
void Limiter::delay_and_apply(float* left, float* right, const float* applied, size_t m) {
  const size_t length = latency_;
  const float hi = ceiling_, lo = -ceiling_;
  auto limit = [&](Lanes out) {
    Lanes c = out < lo ? splat(lo) : out;
    c = hi < out ? splat(hi) : c;
    return out == out ? c : Lanes{};
  };
  size_t pos = position_;
  for (size_t k = 0; k < m;) {
    const size_t span = std::min(m - k, length - pos);
    float* dl = delay_l_.data() + pos;
    float* dr = delay_r_.data() + pos;
    float* l = left + k;
    float* r = right + k;
    const float* g = Scaled ? applied + k : nullptr;
    size_t j = 0;
    for (; j + 4 <= span; j += 4) {
      Lanes out_l = load_lanes(dl + j), out_r = load_lanes(dr + j);
      if constexpr (Scaled) {
        const Lanes gains = load_lanes(g + j);
        out_l *= gains, out_r *= gains;
      }
      store_lanes(dl + j, load_lanes(l + j));
      store_lanes(dr + j, load_lanes(r + j));
      store_lanes(l + j, limit(out_l));
      store_lanes(r + j, limit(out_r));
    }
    for (; j < span; ++j) {
      const float out_l = Scaled ? dl[j] * g[j] : dl[j], out_r = Scaled ? dr[j] * g[j] : dr[j];
      dl[j] = l[j];
      dr[j] = r[j];
      l[j] = out_l == out_l ? std::clamp(out_l, lo, hi) : 0.0f;
      r[j] = out_r == out_r ? std::clamp(out_r, lo, hi) : 0.0f;
    }
    k += span;
    pos = pos + span == length ? 0 : pos + span;
  }
  position_ = pos;
}

// needs[k] = the gain frame k needs to stay under the ceiling (1 when it is under already). The
// detector ignores a NaN channel in favour of the other and a sample that is not finite
// altogether: such a sample only costs its own moment at the output.
void Limiter::find_needs(const float* left, const float* right, float* needs, size_t m) const {
  const float ceiling = ceiling_;
  size_t k = 0;
  for (; k + 4 <= m; k += 4) {
    const Lanes p = peak_lanes(load_lanes(left + k), load_lanes(right + k));
    const LaneMask finite = p <= 3.4028235e38f;
    store_lanes(needs + k, finite & (p > ceiling) ? ceiling / p : splat(1.0f));
  }
  for (; k < m; ++k) {
    const float p = peak_of(left[k], right[k]);
    needs[k] = p <= 3.4028235e38f && p > ceiling ? ceiling / p : 1.0f;
  }
}

// The largest finite peak of a run's frames (a NaN channel gives way to the other); the limited
// output is always finite.
float Limiter::finite_peak(const float* left, const float* right, size_t m) {
  Lanes most = {};
  size_t k = 0;
  for (; k + 4 <= m; k += 4) {
    const Lanes p = peak_lanes(load_lanes(left + k), load_lanes(right + k));
    most = (p <= 3.4028235e38f) & (p > most) ? p : most;
  }
  float peak = larger(larger(most[0], most[1]), larger(most[2], most[3]));
  for (; k < m; ++k) {
    const float p = peak_of(left[k], right[k]);
    peak = p <= 3.4028235e38f ? larger(peak, p) : peak;
  }
  return peak;
}

// The smallest need of the last `latency` frames, 1 at most, for each frame of the run: the
// smallest of this cycle so far against the smallest of the previous cycle from the next place
// on. Completing a cycle turns its needs into those suffix minima, one backward pass per cycle.
void Limiter::window_targets(const float* needs, float* targets, size_t m) {
  float* w = window_.data();
  const size_t length = latency_;
  size_t pos = position_;
  float cycle_min = cycle_min_;
  for (size_t k = 0; k < m;) {
    const size_t span = std::min(m - k, length - pos);
    size_t j = 0;
    for (; j + 4 <= span; j += 4) {
      // The previous cycle's minima from the next place on are read before this cycle's needs
      // overwrite them; the running minimum goes through the four lanes in two steps.
      const Lanes later = load_lanes(w + pos + j + 1);
      const Lanes need = load_lanes(needs + k + j);
      store_lanes(w + pos + j, need);
      Lanes least = min_lanes(need, __builtin_shufflevector(need, ONES, 4, 0, 1, 2));
      least = min_lanes(least, __builtin_shufflevector(least, ONES, 4, 4, 0, 1));
      least = min_lanes(least, splat(cycle_min));
      cycle_min = least[3];
      store_lanes(targets + k + j, min_lanes(least, later));
    }
    for (; j < span; ++j) {
      const float need = needs[k + j];
      w[pos + j] = need;
      cycle_min = smaller(cycle_min, need);
      targets[k + j] = smaller(cycle_min, w[pos + j + 1]);
    }
    k += span;
    pos += span;
    if (pos == length) {
      suffix_minima(w, length);
      pos = 0;
      cycle_min = 1.0f;
    }
  }
  cycle_min_ = cycle_min;
}

}  // namespace plenvor::dsp::builtin
