#include "dsp/space/echo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp/approx.h"
#include "dsp/choice.h"
#include "dsp/envelope.h"
#include "dsp/flush.h"
#include "dsp/level.h"
#include "dsp/space/echo_params.h"
#include "dsp/space/echo_repeats.h"

namespace plenvor::dsp::space {

namespace {
// Lanes 0 and 2: the first lines, the only ones the ping-pong and space-echo routings use.
const LaneMask FIRST_LINES = {-1, 0, -1, 0};

// x held to [lo, hi]; NaN reads as lo, so that no delay can make an index out of a NaN.
float hold(float x, float lo, float hi) { return x > lo ? (x < hi ? x : hi) : lo; }

Lanes keep_first_lines(Lanes updated, Lanes old) { return FIRST_LINES ? updated : old; }

void hold_unused_lanes(BiquadLanes& now, const BiquadLanes& before) {
  now.s1 = keep_first_lines(now.s1, before.s1);
  now.s2 = keep_first_lines(now.s2, before.s2);
}
}  // namespace

Echo::Echo() {
  set_params({});
  for (Smoothed* s : smoothed()) s->unstart();
}

void Echo::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  length_ = static_cast<size_t>(std::floor(4.5 * sample_rate));
  std::vector<float>(length_ * 4, 0.0f).swap(lines_);
  write_ = 0;
  delay_.set_time(2000.0f / 48000.0f, sample_rate);  // 2000 samples at 48 kHz
  fade_step_ = 1.0f / (0.05f * sample_rate);
  fade_ = 1.0f;
  for (Smoothed* s : smoothed()) s->set_time(0.03f, sample_rate);
  duck_level_attack_ = time_coef(0.0005f, sample_rate);
  duck_level_release_ = time_coef(0.04f, sample_rate);
  duck_gain_attack_ = time_coef(0.008f, sample_rate);
  duck_gain_release_ = time_coef(0.25f, sample_rate);
  colour_hz_ = 0.0f;
  traces_.prepare(sample_rate);
}

void Echo::set_params(const ParamMap& params) {
  const ParamValues v(params, ECHO_PARAMS);
  time_ms_ = v[ECHO_TIME];
  sync_ = v[ECHO_SYNC];
  feedback_.set(v[ECHO_FEEDBACK]);
  ping_pong_ = v.on(ECHO_PING_PONG);
  mix_.set(v[ECHO_MIX]);
  style_ = choice(v[ECHO_STYLE], 0, 4);
  feel_.set(v[ECHO_FEEL] / 100.0f);
  saturation_.set(v[ECHO_SATURATION]);
  wobble_.set(v[ECHO_WOBBLE]);
  duck_.set(v[ECHO_DUCK]);
  width_.set(v[ECHO_WIDTH]);
  heads_ = choice(v[ECHO_HEADS], 0, 6);
  Biquad design;
  design.set(FilterKind::HighPass, sample_rate_, v[ECHO_LOW_CUT], 0.707f, 0.0f);
  for (int lane = 0; lane < 4; ++lane) high_pass_.set_lane(lane, design);
  design.set(FilterKind::LowPass, sample_rate_, v[ECHO_HIGH_CUT], 0.707f, 0.0f);
  for (int lane = 0; lane < 4; ++lane) low_pass_.set_lane(lane, design);
}

void Echo::reset() {
  std::fill(lines_.begin(), lines_.end(), 0.0f);
  high_pass_.reset();
  low_pass_.reset();
  colour_.reset();
  duck_level_ = duck_db_ = 0.0f;
  delay_.value = delay_.target = 0.0f;
  fade_ = 1.0f;
  write_ = 0;
  slow_ = fast_ = 0.0f;
  for (Smoothed* s : smoothed()) s->jump();
}

// The four lines read at four delays (samples, within [1, length - 2]), interpolating linearly
// between the two samples around each.
inline Lanes Echo::read(Lanes delay) const {
  const LaneMask whole = __builtin_convertvector(delay, LaneMask);
  const Lanes frac = delay - __builtin_convertvector(whole, Lanes);
  Lanes later, earlier;  // the samples `whole` and `whole + 1` back
  for (int lane = 0; lane < 4; ++lane) {
    size_t at = write_ + length_ - static_cast<size_t>(whole[lane]);
    if (at >= length_) at -= length_;
    const size_t before = at == 0 ? length_ - 1 : at - 1;
    later[lane] = lines_[at * 4 + lane];
    earlier[lane] = lines_[before * 4 + lane];
  }
  return later + frac * (earlier - later);
}

// The loop's filters and saturator on the four lines' reads. Run on local copies of the sections,
// so that their states stay in registers across a pass.
struct LoopFilters {
  BiquadLanes high_pass, low_pass, colour;
  bool coloured;
  bool analog;

  Lanes run(Lanes y, float saturation) {
    y = low_pass.tick(high_pass.tick(y));
    if (coloured) y = colour.tick(y);
    if (saturation <= 0.0001f) return y;
    const float k = 1.0f + 5.0f * saturation;
    if (analog) return (tanh_lanes(k * y + 0.15f) - 0.14888504f) / k;  // an offset curve
    return tanh_lanes(k * y) / k;
  }
  // Ping-pong and space echo use only the first lines: the others' sections hold still.
  Lanes run_first_lines(Lanes y, float saturation) {
    const LoopFilters before = *this;
    const Lanes out = run(y, saturation);
    hold_unused_lanes(high_pass, before.high_pass);
    hold_unused_lanes(low_pass, before.low_pass);
    hold_unused_lanes(colour, before.colour);
    return out;
  }
};

template <Echo::Routing R>
void Echo::run_lines(const float* in_l, const float* in_r, float* wet_l, float* wet_r, size_t n) {
  const float top = static_cast<float>(length_ - 2);
  const std::span<const float> heads = head_set(heads_);
  const float head_norm = 1.0f / std::sqrt(static_cast<float>(heads.size()));
  const float slow_step = 0.55f / sample_rate_, fast_step = 6.3f / sample_rate_;
  const float wobble_span = 0.001f * sample_rate_;
  float buffers[5][CHUNK];
  const float* delays = delay_.ramp(buffers[0], n);
  const float* gains = feedback_.ramp(buffers[1], n);
  const float* feels = feel_.ramp(buffers[2], n);
  const float* drives = saturation_.ramp(buffers[3], n);
  const float* wobbles = wobble_.ramp(buffers[4], n);
  float* lines = lines_.data();
  LoopFilters loop{high_pass_, low_pass_, colour_, colour_hz_ > 0.0f, style_ == ANALOG};
  for (size_t i = 0; i < n; ++i) {
    const float actual = delays[i], g = gains[i], u = feels[i], b = wobbles[i];
    float c = 1.0f;
    if (fade_ < 1.0f) {
      fade_ = std::min(fade_ + fade_step_, 1.0f);
      c = 0.5f - 0.5f * sin_turns(0.25f + 0.5f * fade_);  // 0.5 - 0.5 cos(pi fade)
    }
    float m = 0.0f;
    if (b > 0.0001f) {
      slow_ += slow_step;
      fast_ += fast_step;
      slow_ -= slow_ >= 1.0f ? 1.0f : 0.0f;
      fast_ -= fast_ >= 1.0f ? 1.0f : 0.0f;
      const Lanes s = sin_turns(Lanes{slow_, fast_, 2.71f * fast_, 0.0f});
      m = b * wobble_span * (2.0f * s[0] + 0.12f * s[1] + 0.05f * s[2]);
    }
    float* frame = lines + write_ * 4;
    Lanes y = {}, fed, wet;
    if constexpr (R == Routing::SpaceEcho) {
      Lanes tap = {};
      for (float h : heads) tap += (y = read(splat(hold(h * actual + m, 1.0f, top))));
      // The largest multiple comes last: y holds the loop's read.
      fed = g * loop.run_first_lines(y, drives[i]);
      fed = keep_first_lines(Lanes{in_l[i], 0.0f, in_r[i], 0.0f} + fed, load_lanes(frame));
      wet = tap * head_norm;
    } else {
      const float da = hold(actual * (1.0f + u) + m, 1.0f, top);
      const float db = hold(actual * (1.0f - u) + 0.8f * m, 1.0f, top);
      // Stereo reads each channel's first line at the first delay and its second at the second;
      // ping-pong reads the left first line at the first delay, the right first at the second.
      constexpr bool stereo = R == Routing::Stereo;
      y = read(stereo ? Lanes{da, db, da, db} : Lanes{da, da, db, db});
      if (c < 1.0f) {
        const float oa = hold(previous_ * (1.0f + u), 1.0f, top),
                    ob = hold(previous_ * (1.0f - u), 1.0f, top);
        y = (1.0f - c) * read(stereo ? Lanes{oa, ob, oa, ob} : Lanes{oa, oa, ob, ob}) + c * y;
      }
      if constexpr (stereo) {
        const Lanes f = g * loop.run(y, drives[i]);
        // Each line takes the other line of its channel: repeats alternate between the two delays.
        fed = Lanes{in_l[i], 0.0f, in_r[i], 0.0f} + __builtin_shufflevector(f, f, 1, 0, 3, 2);
        wet = Lanes{y[0] + y[1], 0.0f, y[2] + y[3], 0.0f};
      } else {
        // Ping-pong: the left line takes the mono input and the right's repeats, the right line the left's.
        const Lanes f = g * loop.run_first_lines(y, drives[i]);
        const Lanes crossed = __builtin_shufflevector(f, f, 2, 1, 0, 3);
        fed = keep_first_lines(Lanes{0.5f * (in_l[i] + in_r[i]), 0.0f, 0.0f, 0.0f} + crossed,
                               load_lanes(frame));
        wet = y;
      }
    }
    store_lanes(frame, flush_small(fed));
    wet_l[i] = wet[0];
    wet_r[i] = wet[2];
    if (++write_ == length_) write_ = 0;
  }
  high_pass_ = loop.high_pass;
  low_pass_ = loop.low_pass;
  colour_ = loop.colour;
}

// Duck, width, meters and the dry/wet mix, over one pass's frames.
void Echo::finish(float* left, float* right, float* wet_l, float* wet_r, size_t n) {
  float level[CHUNK], wet_peak[CHUNK];
  // A non-finite input sample reads as silence to the duck's follower.
  for (size_t i = 0; i < n; ++i) level[i] = flush_small(std::max(std::fabs(left[i]), std::fabs(right[i])));
  float ramps[3][CHUNK];
  const float* ducks = duck_.ramp(ramps[0], n);
  const float* widths = width_.ramp(ramps[1], n);
  const float* mixes = mix_.ramp(ramps[2], n);
  // The duck only moves toward its target: with both at rest and no reduction left, the whole
  // pass is idle.
  if (ducks[0] <= 0.0001f && ducks[n - 1] <= 0.0001f && duck_db_ < 0.001f) {
    duck_level_ = duck_db_ = 0.0f;
  } else {
    for (size_t i = 0; i < n; ++i) {
      const float k = ducks[i];
      if (k <= 0.0001f && duck_db_ < 0.001f) {
        duck_level_ = duck_db_ = 0.0f;
        continue;
      }
      duck_level_ = flush_small(follow(duck_level_, level[i], duck_level_attack_, duck_level_release_));
      const float above = (6.0205999f * log2_fast(std::max(duck_level_, 1e-9f)) + 45.0f) / 20.0f;
      const float goal = 24.0f * k * std::clamp(above, 0.0f, 1.0f);
      duck_db_ = flush_small(follow(duck_db_, goal, duck_gain_attack_, duck_gain_release_));
      const float gain = exp2_fast(duck_db_ * -0.16609640f);  // 10^(-dB / 20)
      wet_l[i] *= gain;
      wet_r[i] *= gain;
    }
  }
  for (size_t i = 0; i < n; ++i) {
    const float v = widths[i], mix = mixes[i];
    float wl = wet_l[i], wr = wet_r[i];
    if (std::fabs(v - 1.0f) > 0.00001f) {
      const float mid = (wl + wr) * 0.5f, side = (wl - wr) * 0.5f * v;
      wl = mid + side;
      wr = mid - side;
    }
    wet_peak[i] = std::max(std::fabs(wl), std::fabs(wr));
    left[i] = (1.0f - mix) * left[i] + mix * wl;
    right[i] = (1.0f - mix) * right[i] + mix * wr;
  }
  traces_.push_block(TRACE_INPUT, {level, n});
  traces_.push_block(TRACE_WET, {wet_peak, n});
}

void Echo::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  if (lines_.empty()) return;
  const float t = sync_ > 0.0f ? static_cast<float>(sync_ * 60.0 / ctx.bpm) : time_ms_ * 0.001f;
  const float ratio = style_ == SPACE_ECHO ? head_set(heads_).back() : 1.5f;
  const float target = hold(t * sample_rate_, 1.0f, static_cast<float>(length_ - 2) / ratio);
  delay_.target = target;
  if (delay_.value == 0.0f) delay_.value = target;
  if ((style_ == DIGITAL || style_ == PING_PONG) && fade_ >= 1.0f &&
      std::fabs(target - delay_.value) > std::max(0.04f * delay_.value, 0.002f * sample_rate_)) {
    previous_ = delay_.value;
    delay_.value = target;
    fade_ = 0.0f;
  }
  const float colour = colour_hz(style_, target / sample_rate_).value_or(0.0f);
  if (std::fabs(colour - colour_hz_) > 1.0f) {
    if (colour_hz_ == 0.0f) colour_.reset();
    colour_hz_ = colour;
    if (colour > 0.0f) {
      Biquad design;
      design.set(FilterKind::LowPass, sample_rate_, colour, style_ == ANALOG ? 0.62f : 0.5f, 0.0f);
      for (int lane = 0; lane < 4; ++lane) colour_.set_lane(lane, design);
    }
  }
  const Routing routing = style_ == SPACE_ECHO                ? Routing::SpaceEcho
                          : style_ == PING_PONG || ping_pong_ ? Routing::PingPong
                                                              : Routing::Stereo;
  float wet_l[CHUNK], wet_r[CHUNK];
  for (size_t at = 0; at < left.size(); at += CHUNK) {
    const size_t n = std::min(CHUNK, left.size() - at);
    float* l = left.data() + at;
    float* r = right.data() + at;
    switch (routing) {
      case Routing::Stereo: run_lines<Routing::Stereo>(l, r, wet_l, wet_r, n); break;
      case Routing::PingPong: run_lines<Routing::PingPong>(l, r, wet_l, wet_r, n); break;
      case Routing::SpaceEcho: run_lines<Routing::SpaceEcho>(l, r, wet_l, wet_r, n); break;
    }
    finish(l, r, wet_l, wet_r, n);
  }
  flush_state(high_pass_);
  flush_state(low_pass_);
  flush_state(colour_);
  traces_.set_meter(METER_DELAY_S, delay_.value / sample_rate_);
  traces_.set_meter(METER_DUCK_DB, duck_db_);
  traces_.set_meter(METER_WOBBLE, slow_);
  traces_.set_meter(METER_FEEL, feel_.value);
}

}  // namespace plenvor::dsp::space
