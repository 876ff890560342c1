#include "dsp/color/saturator/saturator.h"

#include <algorithm>
#include <cmath>

#include "dsp/color/saturator/saturator_params.h"
#include "dsp/color/saturator/shape.h"
#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/run_largest.h"

namespace plenvor::dsp::color::saturator {

namespace {
constexpr float BUTTERWORTH_Q = 0.70710677f;
constexpr size_t CONTROL_RUN = 32;          // frames between two steps of the filter glides
constexpr float TONE_OFF_LOG2 = 14.28048f;  // log2(19900 Hz): the tone filter is skipped above
constexpr float TILT_FLAT_DB = 0.01f;

// A step per frame that covers 63 % of a change in `seconds` at `rate` steps per second.
float glide_coef(float rate, float seconds) { return 1.0f - std::exp(-1.0f / (rate * seconds)); }
}  // namespace

Saturator::Saturator() {
  // A fresh saturator runs on its list's defaults, yet its first set_params still snaps every
  // glide and designs every filter without a crossfade.
  set_params(defaults_of(SATURATOR_PARAMS));
  configured_ = false;
  for (Smoother* s : {&drive_, &makeup_, &mix_, &output_, &tilt_, &low_cut_, &tone_}) s->initialised = false;
}

void Saturator::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  for (Channel& ch : channels_) ch.oversampler.set(factor_, sample_rate);
  clear_oversampling();
  const float per_frame = glide_coef(sample_rate, 0.015f);
  for (Smoother* s : {&drive_, &makeup_, &mix_, &output_}) s->coef = per_frame;
  const float per_run = glide_coef(sample_rate * 0.03125f, 0.02f);
  for (Smoother* s : {&tilt_, &low_cut_, &tone_}) s->coef = per_run;
  crossfade_step_ = 1.0f / (sample_rate * 0.012f);
  set_character();
  update_filters(true);
  traces_.prepare(sample_rate);
}

void Saturator::set_character() {
  const float osr = sample_rate_ * static_cast<float>(factor_);
  for (Channel& ch : channels_) {
    for (Biquad* b : {&ch.pre_emphasis, &ch.de_emphasis, &ch.head_bump}) {
      b->b0 = 1.0f;  // identity coefficients; the running state stays
      b->b1 = b->b2 = b->a1 = b->a2 = 0.0f;
    }
    if (mode_ == MODE_CONSOLE) {
      ch.pre_emphasis.set(FilterKind::LowShelf, osr, 120.0f, 0.6f, 5.0f);
      ch.de_emphasis.set(FilterKind::LowShelf, osr, 120.0f, 0.6f, -5.0f);
    } else if (mode_ == MODE_TAPE) {
      ch.pre_emphasis.set(FilterKind::HighShelf, osr, 4000.0f, 0.6f, 5.0f);
      ch.de_emphasis.set(FilterKind::HighShelf, osr, 4000.0f, 0.6f, -5.0f);
      ch.head_bump.set(FilterKind::Peak, osr, 75.0f, 1.1f, 1.5f);
    }
    if (mode_ >= MODE_TUBE) {
      ch.dc_blocker.set(FilterKind::HighPass, sample_rate_, 8.0f, BUTTERWORTH_Q, 0.0f);
    } else {
      ch.dc_blocker.b0 = 1.0f;
      ch.dc_blocker.b1 = ch.dc_blocker.b2 = ch.dc_blocker.a1 = ch.dc_blocker.a2 = 0.0f;
    }
  }
  // Modes without emphasis skip those sections (identity coefficients), which start from silence
  // when a mode with emphasis comes back.
  emphasised_ = mode_ == MODE_CONSOLE || mode_ == MODE_TAPE;
  if (!emphasised_)
    for (BiquadLanes* b : {&running_.pre_emphasis, &running_.de_emphasis, &running_.head_bump}) b->reset();
  sync_running();
}

void Saturator::update_filters(bool force) {
  const float tilt = tilt_.step(), low_cut = low_cut_.step(), tone = tone_.step();
  if (!force && std::fabs(tilt - cached_tilt_) < 1e-5f && std::fabs(low_cut - cached_low_cut_) < 1e-5f &&
      std::fabs(tone - cached_tone_) < 1e-5f)
    return;
  cached_tilt_ = tilt;
  cached_low_cut_ = low_cut;
  cached_tone_ = tone;
  const float lc = std::exp2(low_cut);
  low_cut_on_ = lc > 20.5f;
  const float osr = sample_rate_ * static_cast<float>(factor_);
  const float tone_hz = std::exp2(tone);
  for (Channel& ch : channels_) {
    ch.tilt_low.set(FilterKind::LowShelf, osr, 700.0f, 0.5f, -tilt / 2.0f);
    ch.tilt_high.set(FilterKind::HighShelf, osr, 700.0f, 0.5f, tilt / 2.0f);
    ch.low_cut.set(FilterKind::HighPass, osr, lc, BUTTERWORTH_Q, 0.0f);
    ch.tone.set(FilterKind::LowPass, osr, tone_hz, BUTTERWORTH_Q, 0.0f);
  }
  sync_running();
}

void Saturator::set_params(const ParamMap& params) {
  values_.read(params);
  // Absent names fall back to mode 0 with auto gain, punish and 4x off.
  const ParamValues given(params, SATURATOR_PARAMS);
  values_.set(SATURATOR_MODE, given.or_absent(SATURATOR_MODE, 0.0f));
  values_.set(SATURATOR_AUTO_GAIN, given.or_absent(SATURATOR_AUTO_GAIN, 0.0f));
  values_.set(SATURATOR_PUNISH, given.or_absent(SATURATOR_PUNISH, 0.0f));
  values_.set(SATURATOR_OVERSAMPLE, given.or_absent(SATURATOR_OVERSAMPLE, 0.0f));
  apply_values();
}

bool Saturator::set_param_real(uint32_t index, double value) {
  if (!values_.set(index, value)) return false;
  apply_values();
  return true;
}

void Saturator::apply_values() {
  const auto& v = values_;
  const float mode_value = std::round(v[SATURATOR_MODE]);
  const uint8_t mode = static_cast<uint8_t>(mode_value >= 0.0f ? std::min(mode_value, 8.0f) : 0.0f);
  const bool auto_gain = v[SATURATOR_AUTO_GAIN] > 0.5f;
  const bool punish = v[SATURATOR_PUNISH] > 0.5f;
  const uint64_t factor = v[SATURATOR_OVERSAMPLE] > 0.5f ? 4 : 2;
  const float drive = db_to_linear(v[SATURATOR_DRIVE] + (punish ? 18.0f : 0.0f));

  const bool first = !configured_;
  configured_ = true;
  const bool factor_changed = factor != factor_;
  const bool mode_changed = mode != mode_;
  if (factor_changed) {
    factor_ = factor;
    for (Channel& ch : channels_) ch.oversampler.set(factor_, sample_rate_);
    clear_oversampling();
    cached_tilt_ = cached_low_cut_ = cached_tone_ = NAN;
  }
  if (mode_changed) {
    previous_mode_ = mode_;
    mode_ = mode;
    crossfade_ = first ? 0.0f : 1.0f;
  }
  if (factor_changed || mode_changed || first) set_character();

  drive_.aim(drive);
  // The compensation measures the curve: only a new curve, drive or switch measures again, and
  // under dense automation at most once a COMP_INTERVAL frames (the make-up glides over 15 ms
  // anyway); a measurement held back is taken at the first control run it is due.
  if (first || mode_ != comp_mode_ || drive != comp_drive_ || auto_gain != comp_auto_) {
    comp_mode_ = mode_, comp_drive_ = drive, comp_auto_ = auto_gain;
    comp_pending_ = true;
    if (first || since_comp_ >= COMP_INTERVAL) measure_comp();
  }
  mix_.aim(std::clamp(v[SATURATOR_MIX], 0.0f, 1.0f));
  output_.aim(db_to_linear(v[SATURATOR_OUTPUT]));
  tilt_.aim(v[SATURATOR_TILT]);
  low_cut_.aim(std::log2(std::max(v[SATURATOR_LOW_CUT], 20.0f)));
  tone_.aim(std::log2(std::clamp(v[SATURATOR_TONE], 100.0f, 22000.0f)));
  if (first) {
    for (Smoother* s : {&tilt_, &low_cut_, &tone_}) s->present = s->target;
    update_filters(true);
  } else if (cached_tilt_ != cached_tilt_) {
    update_filters(true);
  }
}

void Saturator::measure_comp() {
  makeup_.aim(comp(comp_mode_, comp_drive_, comp_auto_));
  comp_pending_ = false;
  since_comp_ = 0;
}

void Saturator::sync_running() {
  Running& r = running_;
  for (int lane = 0; lane < 2; ++lane) {
    const Channel& ch = channels_[lane];
    for (int k = 0; k < Oversampler::SECTIONS; ++k) {
      r.up[k].set_lane(lane, ch.oversampler.up_sections[k]);
      r.down[k].set_lane(lane, ch.oversampler.down_sections[k]);
    }
    r.tilt_low.set_lane(lane, ch.tilt_low);
    r.tilt_high.set_lane(lane, ch.tilt_high);
    r.pre_emphasis.set_lane(lane, ch.pre_emphasis);
    r.de_emphasis.set_lane(lane, ch.de_emphasis);
    r.head_bump.set_lane(lane, ch.head_bump);
    r.low_cut.set_lane(lane, ch.low_cut);
    r.tone.set_lane(lane, ch.tone);
    r.dc_blocker.set_lane(lane, ch.dc_blocker);
  }
}

void Saturator::clear_oversampling() {
  for (BiquadLanes& b : running_.up) b.reset();
  for (BiquadLanes& b : running_.down) b.reset();
}

// Runs of 32 frames in passes, both channels at once in the lanes of the filters: the glides, the
// oversampled input through the anti-image filter and the pre-emphasis, the curve four
// sub-samples at a time, the filters after the curve with the mix and the anti-alias filter, then
// the DC blocker and the output gain. Every sub-sample meets the same operations in the same order
// as in a sample-by-sample loop.
void Saturator::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  constexpr size_t MAX_SUB = CONTROL_RUN * 4;
  const size_t n = std::min(left.size(), right.size());
  const size_t f = factor_;
  Running& r = running_;
  float input_peak = 0.0f, output_peak = 0.0f, curve_peak = 0.0f;
  float drive[CONTROL_RUN], makeup[CONTROL_RUN], mix[CONTROL_RUN], out_gain[CONTROL_RUN], xfade[CONTROL_RUN];
  float u[2][MAX_SUB], p[2][MAX_SUB], shaped[2][MAX_SUB], mono[CONTROL_RUN];
  for (size_t at = 0; at < n; at += CONTROL_RUN) {
    const size_t m = std::min(CONTROL_RUN, n - at), subs = m * f;
    if (comp_pending_ && since_comp_ >= COMP_INTERVAL) measure_comp();
    since_comp_ += m;
    update_filters(false);
    const bool tilted = std::fabs(tilt_.present) > TILT_FLAT_DB;
    const bool toned = tone_.present < TONE_OFF_LOG2;
    const bool fading = step_glides(m, drive, makeup, mix, out_gain, xfade);
    // The oversampled input and the pre-emphasis.
    input_peak = std::max(input_peak, largest_magnitude(left.data() + at, right.data() + at, m));
    upsample_run(r.up, f, left.data() + at, right.data() + at, m, u[0], u[1]);
    if (emphasised_) {
      for (size_t k = 0, i = 0; k < m; ++k) {
        for (size_t j = 0; j < f; ++j, ++i) {
          const Lanes pv = r.pre_emphasis.tick(drive[k] * Lanes{u[0][i], u[1][i], 0.0f, 0.0f});
          p[0][i] = pv[0];
          p[1][i] = pv[1];
        }
      }
    } else {
      for (int c = 0; c < 2; ++c)
        for (size_t k = 0, i = 0; k < m; ++k)
          for (size_t j = 0; j < f; ++j, ++i) p[c][i] = drive[k] * u[c][i];
    }
    // The curve, with the previous one while a mode change fades.
    curve_peak = std::max(curve_peak, largest_magnitude(p[0], p[1], subs));
    for (int c = 0; c < 2; ++c) {
      shape_run(mode_, {p[c], subs}, shaped[c]);
      if (fading) {
        for (size_t i = 0; i < subs; ++i) {
          const float xf = xfade[i / f];
          if (xf > 0.0f) shaped[c][i] = (1.0f - xf) * shaped[c][i] + xf * shape(previous_mode_, p[c][i]);
        }
      }
    }
    // The filters after the curve and the mix, then the anti-alias filter keeping one sample of
    // every f.
    if (!emphasised_ && !low_cut_on_ && !tilted && !toned) {
      for (int c = 0; c < 2; ++c) mix_run(u[c], shaped[c], mix, makeup, m);
    } else {
      for (size_t k = 0, i = 0; k < m; ++k) {
        for (size_t j = 0; j < f; ++j, ++i) {
          Lanes s = {shaped[0][i], shaped[1][i], 0.0f, 0.0f};
          if (emphasised_) s = r.head_bump.tick(r.de_emphasis.tick(s));
          if (low_cut_on_) s = r.low_cut.tick(s);
          if (tilted) s = r.tilt_high.tick(r.tilt_low.tick(s));
          if (toned) s = r.tone.tick(s);
          const Lanes w = (1.0f - mix[k]) * Lanes{u[0][i], u[1][i], 0.0f, 0.0f} + mix[k] * (makeup[k] * s);
          shaped[0][i] = w[0];
          shaped[1][i] = w[1];
        }
      }
    }
    float kept[2][CONTROL_RUN];
    downsample_run(r.down, f, shaped[0], shaped[1], subs, kept[0], kept[1]);
    BiquadLanes dc = r.dc_blocker;  // in registers: the output it writes cannot touch it
    for (size_t k = 0; k < m; ++k) {
      const Lanes o = dc.tick(Lanes{kept[0][k], kept[1][k], 0.0f, 0.0f}) * out_gain[k];
      left[at + k] = o[0];
      right[at + k] = o[1];
      mono[k] = (o[0] + o[1]) * 0.5f;
    }
    r.dc_blocker = dc;
    output_peak = std::max(output_peak, largest_magnitude(left.data() + at, right.data() + at, m));
    traces_.push_audio_block(0, {mono, m});
    recover_filters();
  }
  traces_.set_meter(METER_INPUT, input_peak);
  traces_.set_meter(METER_OUTPUT, output_peak);
  traces_.set_meter(METER_CURVE_INPUT, curve_peak);
  traces_.set_meter(METER_MAKEUP_DB, 20.0f * std::log10(std::max(makeup_.present, 1e-6f)));
}

// The drive, make-up, mix and output glides and the crossfade over a run of frames, one step per
// frame; answers whether the crossfade runs. Settled glides are filled, not stepped.
bool Saturator::step_glides(size_t m, float* drive, float* makeup, float* mix, float* out_gain,
                            float* xfade) {
  if (drive_.settled() && makeup_.settled() && mix_.settled() && output_.settled()) {
    std::fill_n(drive, m, drive_.present);
    std::fill_n(makeup, m, makeup_.present);
    std::fill_n(mix, m, mix_.present);
    std::fill_n(out_gain, m, output_.present);
  } else {
    for (size_t k = 0; k < m; ++k) {
      drive[k] = drive_.step();
      makeup[k] = makeup_.step();
      mix[k] = mix_.step();
      out_gain[k] = output_.step();
    }
  }
  if (!(crossfade_ > 0.0f)) return false;
  for (size_t k = 0; k < m; ++k) {
    xfade[k] = crossfade_;
    if (crossfade_ > 0.0f) crossfade_ = std::max(crossfade_ - crossfade_step_, 0.0f);
  }
  return true;
}

// w = (1 - mix) u + mix (make-up s) over the sub-samples of a run of frames of one channel, the
// sub-samples of a frame with its mix and make-up; the shaped values give way to w.
void Saturator::mix_run(const float* u, float* shaped, const float* mix, const float* makeup,
                        size_t m) const {
  const size_t f = factor_;
  for (size_t k = 0, i = 0; k < m; ++k) {
    const float dry = 1.0f - mix[k], wet = mix[k], gain = makeup[k];
    for (size_t j = 0; j < f; ++j, ++i) shaped[i] = dry * u[i] + wet * (gain * shaped[i]);
  }
}

// A section whose state stopped being finite (a NaN or infinite input) starts again from silence,
// so a bad sample costs only the run it came in.
void Saturator::recover_filters() {
  Running& r = running_;
  for (BiquadLanes& b : r.up) b.recover();
  for (BiquadLanes& b : r.down) b.recover();
  for (BiquadLanes* b : {&r.tilt_low, &r.tilt_high, &r.pre_emphasis, &r.de_emphasis, &r.head_bump, &r.low_cut,
                         &r.tone, &r.dc_blocker})
    b->recover();
}

void Saturator::reset() {
  clear_oversampling();
  Running& r = running_;
  for (BiquadLanes* b : {&r.tilt_low, &r.tilt_high, &r.pre_emphasis, &r.de_emphasis, &r.head_bump, &r.low_cut,
                         &r.tone, &r.dc_blocker})
    b->reset();
  crossfade_ = 0.0f;
}

}  // namespace plenvor::dsp::color::saturator
