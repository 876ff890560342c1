#include "dsp/vocal_rhythm/halftime.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/biquad.h"
#include "dsp/choice.h"
#include "dsp/flush.h"
#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/vocal_rhythm/halftime_params.h"

namespace plenvor::dsp::vocal_rhythm::halftime {
namespace {

// floor(x) as a whole number, without a library call (|x| < 2^62).
int64_t floor_to_int(double x) {
  const auto t = static_cast<int64_t>(x);
  return static_cast<double>(t) > x ? t - 1 : t;
}

// x held to [lo, hi]; NaN reads as lo.
double held(double x, double lo, double hi) { return x >= lo ? (x <= hi ? x : hi) : lo; }

}  // namespace

// Inlined into the per-sample loop; head_at() is the same for callers outside it.
[[gnu::always_inline]] inline Head head_of(uint8_t mode, double elapsed, double start, double length,
                                           double slice_length) {
  switch (mode) {
    case STUTTER: {
      const int64_t k = floor_to_int(elapsed / slice_length);
      return {start + elapsed - static_cast<double>(k) * slice_length, 1.0, 1.0f, k};
    }
    case REVERSE: {
      const int64_t k = floor_to_int(elapsed / slice_length);
      const double boundary = start + static_cast<double>(k) * slice_length;
      return {boundary - 1.0 - (elapsed - static_cast<double>(k) * slice_length), -1.0, 1.0f, k};
    }
    case TAPE_STOP: {
      // The rate falls as u^1.5 and the position is its integral.
      // The root in single precision moves the head by well under a hundredth of a sample.
      const double u = 1.0 - held(elapsed / length, 0.0, 1.0);
      const float root_f = std::sqrt(static_cast<float>(u));
      const double root = root_f, rate = u * root;
      const float gain = root_f * std::sqrt(root_f);  // rate^0.5 = u^0.75
      return {start + length * (1.0 - u * u * root) / 2.5, rate, gain < 1.0f ? gain : 1.0f, 0};
    }
    default: return {start + 0.5 * elapsed, 0.5, 1.0f, 0};
  }
}

Head head_at(uint8_t mode, double elapsed, double start, double length, double slice_length) {
  return head_of(mode, elapsed, start, length, slice_length);
}

Halftime::Halftime() {
  set_params({});
  prepare(48000.0f, 0);
}

void Halftime::apply_values() {
  const auto& v = values_;
  mode_ = static_cast<uint8_t>(v.choice(HALFTIME_MODE, 0, 3));
  length_beats_ = held(v[HALFTIME_LENGTH], 0.25, 8.0);
  slice_beats_ = held(v[HALFTIME_SLICE], 0.0625, 2.0);
  active_ = v.on(HALFTIME_ACTIVE);
  pattern_ = static_cast<uint32_t>(v.choice(HALFTIME_PATTERN, 0, 255));
  mix_ = static_cast<float>(held(v[HALFTIME_MIX], 0.0, 1.0));
  smooth_ms_ = static_cast<float>(held(v[HALFTIME_SMOOTH], 1.0, 20.0));
}

void Halftime::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  const size_t length = std::bit_ceil(std::max<size_t>(1024, size_t(std::ceil(6.0 * double(sample_rate)))));
  history_l_.assign(length, 0.0f);
  history_r_.assign(length, 0.0f);
  mask_ = length - 1;
  traces_.prepare(sample_rate);
  wet_coef_ = 1.0f - std::exp(-1.0f / std::fmax(0.005f * sample_rate, 1.0f));
  reset();
}

void Halftime::reset() {
  std::fill(history_l_.begin(), history_l_.end(), 0.0f);
  std::fill(history_r_.begin(), history_r_.end(), 0.0f);
  write_ = oldest_ = 2 * (mask_ + 1);
  window_ = NO_WINDOW;
  window_started_ = false;
  wet_started_ = false;  // the first sample's wet amount is taken at once, as in a fresh instance
  fade_left_ = 0;
  free_beat_ = 0.0;
  heard_ = false;
  transport_.reset();
}

[[gnu::always_inline]] inline StereoSample Halftime::read_at(double position) const {
  const uint64_t lo = std::max(oldest_, write_ - mask_ + 4), hi = write_;
  position = held(position, double(lo), double(hi));
  const auto i = static_cast<uint64_t>(position);
  const float f = static_cast<float>(position - static_cast<double>(i));
  const auto at = [&](uint64_t p) { return (p < lo ? lo : p > hi ? hi : p) & mask_; };
  if (f < 1e-6f) return {history_l_[at(i)], history_r_[at(i)]};
  const std::vector<float>& l = history_l_;
  const std::vector<float>& r = history_r_;
  // Away from the ends of what can be read and from the buffer's wrap (nearly always) the four
  // points lie side by side: the spline's four weights, shared by both channels, times four
  // neighbours loaded at once.
  const uint64_t p0 = (i - 1) & mask_;
  if (i > lo && i + 2 <= hi && p0 + 3 <= mask_) {
    const float f2 = f * f, f3 = f2 * f;
    const Lanes w = {-0.5f * f + f2 - 0.5f * f3, 1.0f - 2.5f * f2 + 1.5f * f3,
                     0.5f * f + 2.0f * f2 - 1.5f * f3, -0.5f * f2 + 0.5f * f3};
    const Lanes a = load_lanes(l.data() + p0) * w, b = load_lanes(r.data() + p0) * w;
    return {(a[0] + a[1]) + (a[2] + a[3]), (b[0] + b[1]) + (b[2] + b[3])};
  }
  const uint64_t q0 = at(i - 1), q1 = at(i), q2 = at(i + 1), q3 = at(i + 2);
  const auto spline = [f](float y0, float y1, float y2, float y3) {
    return y1 + f * (0.5f * (y2 - y0) + f * ((y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3) +
                                             f * (1.5f * (y1 - y2) + 0.5f * (y3 - y0))));
  };
  return {spline(l[q0], l[q1], l[q2], l[q3]), spline(r[q0], r[q1], r[q2], r[q3])};
}

StereoSample Halftime::read(double position) const { return read_at(position); }

// The head of the previous sample becomes the fade-out head, one rate step on (where it would have
// read now); the crossfade starts.
void Halftime::start_fade(const Head& h) {
  fade_position_ = h.position + h.rate;
  fade_rate_ = h.rate;
  fade_gain_ = h.gain;
  fade_length_ = std::max<uint32_t>(uint32_t(smooth_ms_ * 0.001f * sample_rate_), 8);
  fade_left_ = fade_length_;
}

void Halftime::run(float* left, float* right, size_t n, double& beat, double beat_step, double new_length) {
  float in_peak[RUN], out_peak[RUN];
  peaks_of(left, right, in_peak, n);
  // What the history keeps: the inputs held to the memory limit (a burst is replayed no louder
  // than +24 dBFS), with subnormal and non-finite values written as 0.
  float keep_l[RUN], keep_r[RUN];
  size_t k = 0;
  for (; k + 4 <= n; k += 4) {
    store_lanes(keep_l + k, flush_small(held_for_memory(load_lanes(left + k))));
    store_lanes(keep_r + k, flush_small(held_for_memory(load_lanes(right + k))));
  }
  for (; k < n; ++k) {
    keep_l[k] = flush_small(held_for_memory(left[k]));
    keep_r[k] = flush_small(held_for_memory(right[k]));
  }
  const double slice_ratio = slice_beats_ / length_beats_;
  const auto slice_of = [slice_ratio](double length) {
    const double s = length * slice_ratio;
    return s < 16.0 ? std::min(16.0, length) : std::min(s, length);
  };
  const double per_window = 1.0 / length_beats_;
  double slice = slice_of(window_length_);
  double phase = 0.0;
  Head h = head_;
  for (size_t i = 0; i < n; ++i) {
    const float in_l = left[i], in_r = right[i];
    history_l_[write_ & mask_] = keep_l[i];
    history_r_[write_ & mask_] = keep_r[i];

    const double w = beat * per_window;
    const int64_t window = floor_to_int(w + 1e-9);
    phase = held(w - static_cast<double>(window), 0.0, 1.0);
    if (window != window_) {
      if (window_started_) start_fade(head_);
      window_ = window;
      window_length_ = new_length;
      window_start_ = std::max(double(write_) - new_length * phase, double(oldest_));
      slice_ = 0;
      if (!window_started_) {
        // The first window: a jump within it fades from where its own head was a sample before.
        head_ = head_at(mode_, double(write_) - window_start_ - 1.0, window_start_, new_length,
                        slice_of(new_length));
        head_mode_ = mode_;
      }
      window_started_ = true;
      slice = slice_of(new_length);
    }
    affected_ = active_ && ((pattern_ >> (window & 7)) & 1u);

    const double elapsed = double(write_) - window_start_;
    h = head_of(mode_, elapsed, window_start_, window_length_, slice);
    // A new slice, or a new mode within the window, fades from where the head was.
    if (h.slice != slice_ || mode_ != head_mode_) {
      start_fade(head_);
      slice_ = h.slice;
    }
    head_ = h;
    head_mode_ = mode_;
    const StereoSample s = read_at(h.position);
    float wet_l = h.gain * s.left, wet_r = h.gain * s.right;
    if (fade_left_ > 0) {
      // Equal power from the old head to the new.
      const float x = float(fade_left_) / float(fade_length_);
      const float new_gain = sin_turns(0.25f + 0.25f * x), old_gain = sin_turns(0.25f * x) * fade_gain_;
      const StereoSample o = read_at(fade_position_);
      wet_l = wet_l * new_gain + o.left * old_gain;
      wet_r = wet_r * new_gain + o.right * old_gain;
      fade_position_ += fade_rate_;
      --fade_left_;
    }
    // The spline and the crossfade can ring a little above what the history holds.
    wet_l = held_for_memory(wet_l);
    wet_r = held_for_memory(wet_r);
    const float target = affected_ ? mix_ : 0.0f;
    if (!wet_started_) {
      wet_ = target;
      wet_started_ = true;
    }
    wet_ = std::fabs(target - wet_) < 1e-7f ? target : wet_ + wet_coef_ * (target - wet_);
    const float out_l = in_l + (wet_l - in_l) * wet_, out_r = in_r + (wet_r - in_r) * wet_;
    left[i] = out_l;
    right[i] = out_r;
    ++write_;
    beat += beat_step;
  }
  peaks_of(left, right, out_peak, n);
  traces_.push_block(TRACE_INPUT, {in_peak, n});
  traces_.push_block(TRACE_OUTPUT, {out_peak, n});
  last_phase_ = float(phase);
  last_head_ = float((h.position - window_start_) / std::max(window_length_, 1.0));
}

void Halftime::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t frames = left.size();
  const double sr = sample_rate_;
  // A tempo that is not a number, or below 1 BPM, counts as 1 BPM.
  const double tempo = ctx.bpm >= 1.0 ? ctx.bpm : 1.0;
  double beat = free_beat_;
  const BeatSpan song = song_beats(ctx, sr, tempo);
  const TransportEdge edge = transport_.next(ctx, song, frames);
  if (ctx.playing) {
    beat = song.start;
    if (edge == TransportEdge::JUMPED || (edge == TransportEdge::STARTED && heard_))
      window_ = NO_WINDOW;  // a jump, or a start after a stop, starts a new window at once
    else if (heard_ && std::fabs(beat - expected_beat_) < 0.001)
      beat = expected_beat_;  // no drift from block to block
  }
  heard_ = true;
  const double cap = 0.45 * double(mask_);
  double length = length_beats_ * 60.0 / tempo * sr;
  capped_ = length > cap;
  length = std::min(length, cap);
  const double beat_step = tempo / 60.0 / sr;

  for (size_t at = 0; at < frames; at += RUN)
    run(left.data() + at, right.data() + at, std::min(RUN, frames - at), beat, beat_step, length);

  if (frames > 0) {
    traces_.set_meter(METER_PHASE, last_phase_);
    traces_.set_meter(METER_HEAD, last_head_);
    traces_.set_meter(METER_STEP, float(window_ & 7));
    traces_.set_meter(METER_WET, wet_);
    traces_.set_meter(METER_LENGTH, float(window_length_ / sr));
    traces_.set_meter(METER_CAPPED, capped_ ? 1.0f : 0.0f);
  }
  expected_beat_ = beat;
  if (!ctx.playing) free_beat_ = beat;
}

}  // namespace plenvor::dsp::vocal_rhythm::halftime
