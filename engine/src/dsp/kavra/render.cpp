// The voice between two events, up to 64 frames at a time: per call the constants (kept while the
// settings, tempo and mod wheel hold); per output frame smoothing, modulation, glide, pitch and
// filter terms, then four sub-samples of sources, mixer and envelopes; then the chunk's sub-samples
// through drive and ladder (one tight loop, the ladder's feedback being the only chain from one
// sub-sample to the next) and the amplifier; then decimation, delay, spring and the output clip.
#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/approx.h"
#include "dsp/kavra/synth.h"

namespace plenvor::dsp::kavra::synth {

constexpr float MIDDLE_C = 261.6256f;
constexpr float CLIP_KNEE = 0.708f;

struct FrameTerms {
  float lfo1 = 0.0f, lfo2 = 0.0f, osc3_source = 0.0f, osc3_phase = 0.0f;
  mod::Sums sums;
  osc::WaveMix osc3_source_mix;
  osc::WaveMix m1, m2, m3;
  float dt1 = 0.0f, dt2 = 0.0f, dt3 = 0.0f, dt_sub = 0.0f;
  float base = 0.0f, depth = 0.0f, env_scale = 0.0f;
  float k = 0.0f, bass_comp = 0.0f, drive_gain = 1.0f, make_up = 1.0f, amp_scale = 1.0f, loop_gain = 0.0f;
  float amp_gain = 0.0f;  // amp_scale × make_up × 4.5: what multiplies the amplifier level and the tap
  float out_drive = 0.0f, pre_gain = 1.0f, out_make_up = 1.0f, blend = 0.0f;
  float resonance = 0.0f, drive = 0.0f, cutoff_hz = 0.0f;
};

namespace {

// Identity up to the knee, then eased into full scale.
float clip(float v) {
  const float a = std::abs(v);
  if (a <= CLIP_KNEE) return v;
  const float y = CLIP_KNEE + (1.0f - CLIP_KNEE) * osc::soft_sat((a - CLIP_KNEE) / (1.0f - CLIP_KNEE));
  return v < 0.0f ? -y : y;
}

float semis(float octave, float semi, float fine) { return (octave - 2.0f) * 12.0f + semi + fine / 100.0f; }

}  // namespace

// The parameter each smoothed value follows (the echo's and the spring's wet levels are switched
// by delay_on and spring_on as well).
constexpr size_t SMOOTHED_BY[SMOOTHED] = {
    KAVRA_CUTOFF,           KAVRA_RESONANCE,      param_at("mix_osc1"),   param_at("mix_osc2"),
    param_at("mix_osc3"),   param_at("mix_sub"),  param_at("mix_noise"),  param_at("feedback"),
    param_at("drive"),      KAVRA_OUT_DRIVE,      param_at("osc1_shape"), param_at("osc2_shape"),
    param_at("osc3_shape"), KAVRA_LEVEL_DB,       param_at("env_amount"), param_at("delay_mix"),
    param_at("delay_feedback"), param_at("spring_mix"), KAVRA_BASS_COMP};

float Kavra::smoothing_target(size_t j) const {
  switch (j) {
    case S_CUTOFF: return std::log2(std::max(v(KAVRA_CUTOFF), 10.0f) / MIDDLE_C);
    case S_LEVEL: return std::pow(10.0f, v(KAVRA_LEVEL_DB) / 20.0f);
    case S_DELAY_WET: return on(KAVRA_DELAY_ON) ? v(SMOOTHED_BY[j]) : 0.0f;
    case S_SPRING_WET: return on(param_at("spring_on")) ? v(SMOOTHED_BY[j]) : 0.0f;
    default: return v(SMOOTHED_BY[j]);
  }
}

std::array<float, SMOOTHED> Kavra::smoothing_targets() const {
  std::array<float, SMOOTHED> t{};
  for (size_t j = 0; j < SMOOTHED; ++j) t[j] = smoothing_target(j);
  return t;
}

size_t Kavra::smoothed_by(size_t param) {
  if (param == KAVRA_DELAY_ON) return S_DELAY_WET;
  if (param == param_at("spring_on")) return S_SPRING_WET;
  for (size_t j = 0; j < SMOOTHED; ++j)
    if (SMOOTHED_BY[j] == param) return j;
  return SMOOTHED;
}

void Kavra::smooth_and_modulate(const CallTerms& c, FrameTerms& f) {
  // Once a step leaves every value as it was, the next ones would too, until a target moves.
  // A value whose step leaves it as it was stays so until its target moves: only the others step.
  for (uint32_t left = gliding_; left != 0; left &= left - 1) {
    const auto j = static_cast<size_t>(std::countr_zero(left));
    const float one = stage1_[j] + (c.targets[j] - stage1_[j]) * c.smoothing;
    const float two = stage2_[j] + (one - stage2_[j]) * c.smoothing;
    if (one == stage1_[j] && two == stage2_[j]) gliding_ &= ~(uint32_t{1} << j);
    stage1_[j] = one;
    stage2_[j] = two;
  }
  drift_.step(sr_);
  lfo1_.advance(c.lfo1_inc);
  lfo2_.advance(c.lfo2_inc);
  notes_.voice1.step();
  notes_.voice2.step();
  f.osc3_source_mix = source3_memo_.get(c.wave3, stage2_[S_SHAPE3], 0.0f);
  f.osc3_phase = osc3_.phase;
  const float noise = mod::random(mod_seed_);
  // The sources' values are worked out only for modulation rows that read them (the meters take
  // the last frame's from the same state).
  if (c.rows.count == 0) {
    f.sums = mod::Sums{};
    return;
  }
  f.lfo1 = lfo1_.at(c.lfo1_shape);
  f.lfo2 = lfo2_.at(c.lfo2_shape);
  f.osc3_source = osc::naive(f.osc3_source_mix, f.osc3_phase);
  const std::array<float, mod::SOURCE_COUNT> sources = {
      0.0f,
      f.lfo1,
      f.lfo2,
      f.osc3_source,
      filter_env_.level,
      amp_env_.level,
      noise,
      notes_.velocity,
      std::clamp((notes_.key_note - 60.0f) / 24.0f, -1.0f, 1.0f),
      std::min(v(KAVRA_MODWHEEL) + wheel_cc_, 1.0f),
      aftertouch_};
  f.sums = mod::apply(c.rows, sources);
}

void Kavra::frame_terms(const CallTerms& c, FrameTerms& f) {
  const mod::Sums& m = f.sums;
  const float p1 = notes_.voice1.pitch, p2 = notes_.voice2.pitch;
  const float played = c.tt + m.pitch + c.bend;
  const float pitch1 = p1 + played + c.offset1 + c.age * drift_.output(0) * 0.09f;
  const float pitch2 = p2 + played + c.offset2 + m.osc2_pitch + c.age * drift_.output(1) * 0.09f;
  // As a low-frequency source osc 3 has a rate of its own; its lane then repeats osc 1's pitch.
  const float key3 = c.osc3_keytrack ? p1 + played : 60.0f + c.tt;
  const float pitch3 = c.osc3_lfo ? pitch1 : c.offset3 + c.age * drift_.output(2) * 0.09f + key3;
  const Lanes dt = increments_.get(Lanes{pitch1, pitch2, pitch1 - c.sub_offset, pitch3}, c.rate);
  f.dt1 = dt[0];
  f.dt2 = dt[1];
  f.dt_sub = dt[2];
  if (c.osc3_lfo) {
    const float k = c.osc3_keytrack ? (p1 - 60.0f) / 12.0f : 0.0f;
    f.dt3 = 2.0f * exp2_fast(k + c.osc3_low_octaves) / c.rate;
  } else {
    f.dt3 = dt[3];
  }
  f.m1 = mix1_memo_.get(c.wave1, std::clamp(stage2_[S_SHAPE1] + m.wave, 0.0f, 1.0f), m.pwm);
  f.m2 = mix2_memo_.get(c.wave2, std::clamp(stage2_[S_SHAPE2] + m.wave, 0.0f, 1.0f), m.pwm);
  f.m3 = c.osc3_lfo ? f.osc3_source_mix : mix3_memo_.get(c.wave3, std::clamp(stage2_[S_SHAPE3] + m.wave, 0.0f, 1.0f), m.pwm);

  const float velocity = notes_.velocity;
  f.base = stage2_[S_CUTOFF] + m.cutoff + c.filter_velocity * (velocity - 0.5f) * 2.0f +
           (notes_.key_note + c.tt - 60.0f) * c.keytrack / 12.0f + c.age * drift_.output(3) * 0.12f;
  f.depth = stage2_[S_ENV_AMOUNT] * 6.0f;
  f.env_scale = c.fenv_velocity * velocity + (1.0f - c.fenv_velocity) + 0.45f * notes_.accent;
  f.resonance = std::clamp(stage2_[S_RESONANCE] + m.resonance, 0.0f, 1.0f);
  f.k = 4.5f * f.resonance;
  f.drive = std::clamp(stage2_[S_DRIVE] + m.drive, 0.0f, 1.0f);
  drive_memo_.set(f.drive);
  f.drive_gain = drive_memo_.gain;
  f.make_up = drive_memo_.make_up;
  f.bass_comp = stage2_[S_BASS_COMP];
  f.amp_scale = m.amp * (c.aenv_velocity * velocity + (1.0f - c.aenv_velocity));
  f.amp_gain = f.amp_scale * f.make_up * 4.5f;
  f.loop_gain = 2.2f * stage2_[S_FEEDBACK] * stage2_[S_FEEDBACK];
  f.out_drive = stage2_[S_OUT_DRIVE];
  f.pre_gain = 1.0f + 7.0f * f.out_drive * f.out_drive;
  f.out_make_up = out_memo_.get(f.pre_gain, [](float pre) { return exp2_fast(-0.6f * log2_fast(pre)); });
  f.blend = std::min(8.0f * f.out_drive, 1.0f);
}

// The frame's sources, mixed, and both envelopes, for each of its sub-samples from `at` on; the
// ladder's input before the drive and its cutoff exponent, and the amplifier's level.
void Kavra::sources(const CallTerms& c, const FrameTerms& f, size_t at) {
  const float mix1 = stage2_[S_MIX1], mix2 = stage2_[S_MIX2], mix3 = stage2_[S_MIX3];
  const float mix_sub = stage2_[S_MIX_SUB], mix_noise = stage2_[S_MIX_NOISE];
  Lanes a1{}, a2{}, a3{};
  if (c.sync || osc1_.pending || osc2_.pending || osc3_.pending) {
    oscillators_one_by_one(c, f, a1, a2, a3);
  } else {
    // Without sync each oscillator runs on its own: its four phases, then its four values at once.
    // An oscillator out of the mix is not evaluated; its phase still runs.
    const auto run = [](osc::Osc& o, float mix, const osc::WaveMix& m, float dt) {
      if (mix != 0.0f) return o.next_four(m, dt);
      for (size_t s = 0; s < OVERSAMPLING; ++s) o.advance(dt);
      return Lanes{};
    };
    a1 = run(osc1_, mix1, f.m1, f.dt1);
    a2 = run(osc2_, mix2, f.m2, f.dt2);
    a3 = run(osc3_, mix3, f.m3, f.dt3);
  }
  Lanes sub{}, noise{};
  for (size_t s = 0; s < OVERSAMPLING; ++s) {
    if (mix_sub != 0.0f) {
      sub[s] = sub_.next(c.sub_sine, f.dt_sub);
    } else {
      osc::Osc::wrap(sub_.phase, f.dt_sub);
    }
    if (mix_noise != 0.0f) noise[s] = noise_.next(c.pink);
  }
  const Lanes mixed = 0.45f * (mix1 * a1 + mix2 * a2 + mix3 * a3 + mix_sub * sub + mix_noise * noise);
  for (size_t s = 0; s < OVERSAMPLING; ++s) {
    const size_t j = at + s;
    chunk_.mixed[j] = mixed[s];
    const float filter_level = filter_env_.next();
    chunk_.amp[j] = amp_env_.next();
    chunk_.exponent[j] = f.base + f.env_scale * filter_level * f.depth;
  }
}

// The oscillators sub-sample by sub-sample, for hard sync (osc 1 resets osc 2 within a sub-sample)
// and a correction it left pending.
void Kavra::oscillators_one_by_one(const CallTerms& c, const FrameTerms& f, Lanes& a1, Lanes& a2, Lanes& a3) {
  for (size_t s = 0; s < OVERSAMPLING; ++s) {
    if (stage2_[S_MIX1] != 0.0f) a1[s] = osc1_.value(f.m1, f.dt1);
    if (stage2_[S_MIX2] != 0.0f) a2[s] = osc2_.value(f.m2, f.dt2);
    if (stage2_[S_MIX3] != 0.0f) a3[s] = osc3_.value(f.m3, f.dt3);
    osc1_.pending = osc2_.pending = osc3_.pending = false;
    const bool wrapped = osc1_.advance(f.dt1);
    osc2_.advance(f.dt2);
    if (c.sync && wrapped) osc::hard_sync(osc2_, f.m2, f.dt2, osc1_.phase, f.dt1);
    osc3_.advance(f.dt3);
  }
}

// The ladder's coefficients for each of the chunk's `count` sub-samples, four at a time; false,
// with nothing made, when no cutoff, feedback or compensation moved from the coefficients kept.
bool Kavra::tune_chunk(const CallTerms& c, size_t count) {
  float exponent = tuned_exponent_, k = tuned_k_, comp = tuned_comp_;  // what the kept ones were made for
  bool moved = false;
  for (size_t j = 0; j < count; ++j) {
    const FrameGains& g = chunk_.gains[j / OVERSAMPLING];
    moved |= !(chunk_.exponent[j] == exponent && g.k == k && g.bass_comp == comp);
    exponent = chunk_.exponent[j];
    k = g.k;
    comp = g.bass_comp;
  }
  if (!moved) return false;
  const float top = 0.45f * c.rate;
  for (size_t j = 0; j < count; j += OVERSAMPLING) {
    const FrameGains& g = chunk_.gains[j / OVERSAMPLING];
    const Lanes e = load_lanes(&chunk_.exponent[j]);
    ladder::Ladder::Tuned* out = &chunk_.tuned[j];
    if (all_lanes(e == e[0])) {
      // A held envelope: the cutoff moves at most once in the frame (with the drift), if at all,
      // and the frame's four sub-samples share one set.
      if (!(e[0] == tuned_exponent_ && g.k == tuned_k_ && g.bass_comp == tuned_comp_)) {
        cutoff_hz_ = std::clamp(MIDDLE_C * exp2_fast(e[0]), 8.0f, top);
        tuned_ = ladder::Ladder::tune(ladder::warped(cutoff_hz_, c.rate), g.k, g.bass_comp);
      }
      out[0] = tuned_;
      std::fill_n(&chunk_.tuning[j], OVERSAMPLING, out);
    } else {
      Lanes cutoff = MIDDLE_C * exp2_lanes(e);
      cutoff = cutoff < 8.0f ? splat(8.0f) : top < cutoff ? splat(top) : cutoff;
      ladder::Ladder::tune_four(ladder::warped_four(cutoff, c.rate), g.k, g.bass_comp, out);
      for (size_t s = 0; s < OVERSAMPLING; ++s) chunk_.tuning[j + s] = out + s;
      cutoff_hz_ = cutoff[3];
      tuned_ = out[3];
    }
    tuned_exponent_ = e[3];
    tuned_k_ = g.k;
    tuned_comp_ = g.bass_comp;
  }
  return true;
}

// The chunk's `count` sub-samples through the overdrive loop, drive and ladder, the chosen tap into
// subs_. The ladder's states are held in a local copy, so the loop keeps them in registers; its
// coefficients are the chunk's own where a cutoff moved, else the ones kept.
void Kavra::filter(const CallTerms& c, size_t count) {
  const ladder::Ladder::Tuned kept = tuned_;
  const bool moved = tune_chunk(c, count);
  ladder::Ladder ladder = ladder_;
  float feedback = feedback_;
  const auto slope = static_cast<size_t>(c.slope);
  for (size_t j = 0; j < count; ++j) {
    const FrameGains& g = chunk_.gains[j / OVERSAMPLING];
    float x = chunk_.mixed[j];
    if (g.loop != 0.0f) x += g.loop * osc::soft_sat(1.6f * feedback);
    x = osc::soft_sat(g.drive * x);
    const std::array<float, 4> taps = ladder.tick_tuned(x, moved ? *chunk_.tuning[j] : kept);
    feedback = taps[3];
    subs_[j] = taps[slope];
  }
  ladder_ = ladder;
  feedback_ = feedback;
}

// The amplifier and the output drive over the chunk's `count` sub-samples, in place.
void Kavra::amplify(size_t count) {
  for (size_t j = 0; j < count; ++j) {
    const FrameGains& g = chunk_.gains[j / OVERSAMPLING];
    float y = g.amp * chunk_.amp[j] * subs_[j];
    if (g.out_drive > 0.00001f) y += g.blend * (g.out_make_up * osc::soft_sat(g.pre * y) - y);
    subs_[j] = y;
  }
}

void Kavra::back_end(const CallTerms& c, const BackTerms& b, float y, float& left, float& right) {
  left = right = y;
  if (c.delay_runs) {
    const auto [l, r] = delay_.step(y, c.delay_target, b.delay_feedback, b.delay_wet, c.delay_tone);
    left = l;
    right = r;
  }
  if (c.spring_runs) spring_.step(left, right, c.spring_decay, c.spring_tone, b.spring_wet);
  left = clip(left * b.level);
  right = clip(right * b.level);
}

// The call's terms that follow from the settings, the rate, the tempo and the mod wheel alone.
void Kavra::refresh_call(float bpm) {
  CallTerms& c = call_;
  c.rate = OVERSAMPLING * sr_;
  c.smoothing = 1.0f - std::exp(-1.0f / (sr_ * 0.003f));
  c.targets = smoothing_targets();
  c.rows = mod::collect_values(values_, wheel_cc_);
  const auto choice = [&](size_t i) { return static_cast<int>(std::max(v(i), 0.0f)); };
  c.lfo1_shape = choice(KAVRA_LFO1_SHAPE);
  c.lfo2_shape = choice(KAVRA_LFO2_SHAPE);
  c.lfo1_inc = mod::lfo_rate(v(KAVRA_LFO1_SHAPE + 1), choice(KAVRA_LFO1_SHAPE + 2), bpm) / sr_;
  c.lfo2_inc = mod::lfo_rate(v(KAVRA_LFO2_SHAPE + 1), choice(KAVRA_LFO2_SHAPE + 2), bpm) / sr_;
  c.delay_target = fx::delay_target_frames(choice(KAVRA_DELAY_ON + 1), v(KAVRA_DELAY_ON + 2), bpm, sr_);
  c.delay_tone = fx::tone_coef(v(param_at("delay_tone")), sr_);
  c.spring_decay = v(param_at("spring_decay"));
  c.spring_tone = v(KAVRA_SPRING_TONE);
  c.keytrack = static_cast<float>(std::min(choice(param_at("keytrack")), 3)) / 3.0f;
  c.sub_offset = choice(param_at("sub_octave")) == 1 ? 24.0f : 12.0f;
  c.tt = v(param_at("tune")) / 100.0f + v(param_at("transpose"));
  c.age = v(KAVRA_AGE);
  c.wave1 = choice(KAVRA_OSC1_WAVE);
  c.wave2 = choice(param_at("osc2_wave"));
  c.wave3 = choice(param_at("osc3_wave"));
  c.slope = std::min(choice(KAVRA_SLOPE), 3);
  c.offset1 = semis(v(param_at("osc1_octave")), v(param_at("osc1_semi")), v(param_at("osc1_fine")));
  c.offset2 = semis(v(param_at("osc2_octave")), v(param_at("osc2_semi")), v(param_at("osc2_fine")));
  c.offset3 = semis(v(param_at("osc3_octave")), v(param_at("osc3_semi")), v(param_at("osc3_fine")));
  c.osc3_low_octaves = (v(param_at("osc3_octave")) - 2.0f) * 1.4f + v(param_at("osc3_semi")) / 12.0f +
                       v(param_at("osc3_fine")) / 1200.0f;
  c.sync = on(KAVRA_OSC2_SYNC);
  c.osc3_lfo = on(param_at("osc3_lfo"));
  c.osc3_keytrack = on(param_at("osc3_keytrack"));
  c.sub_sine = choice(param_at("sub_wave")) == 1;
  c.pink = choice(param_at("noise_type")) == 1;
  c.filter_velocity = v(param_at("filter_velocity"));
  c.fenv_velocity = v(KAVRA_FENV_ATTACK_MS + 5);
  c.aenv_velocity = v(KAVRA_AENV_ATTACK_MS + 5);
  call_stale_ = false;
  call_bpm_ = bpm;
  call_wheel_ = wheel_cc_;
}

void Kavra::render(std::span<float> left, std::span<float> right, float bpm) {
  const size_t n = std::min(left.size(), right.size());
  if (asleep_) {
    std::fill(left.begin(), left.begin() + static_cast<ptrdiff_t>(n), 0.0f);
    std::fill(right.begin(), right.begin() + static_cast<ptrdiff_t>(n), 0.0f);
    return;
  }
  // What the settings make of a call is kept until a setting, the tempo or the mod wheel moves.
  if (call_stale_ || !(bpm == call_bpm_) || !(wheel_cc_ == call_wheel_)) refresh_call(bpm);
  CallTerms& c = call_;
  filter_env_.set({v(KAVRA_FENV_ATTACK_MS), v(KAVRA_FENV_ATTACK_MS + 1), v(KAVRA_FENV_ATTACK_MS + 2),
                   v(KAVRA_FENV_ATTACK_MS + 3), on(KAVRA_FENV_ATTACK_MS + 4)},
                  c.rate);
  amp_env_.set({v(KAVRA_AENV_ATTACK_MS), v(KAVRA_AENV_ATTACK_MS + 1), v(KAVRA_AENV_ATTACK_MS + 2),
                v(KAVRA_AENV_ATTACK_MS + 3), on(KAVRA_AENV_ATTACK_MS + 4)},
               c.rate);
  for (size_t j = 0; j < SMOOTHED; ++j)
    if (!(c.targets[j] == smoothed_toward_[j])) {
      smoothed_toward_[j] = c.targets[j];
      gliding_ |= uint32_t{1} << j;
    }
  c.bend = v(param_at("bend_range")) * bend_;
  c.delay_runs = delay_.prepared() && (on(KAVRA_DELAY_ON) || stage2_[S_DELAY_WET] > 0.0001f);
  c.spring_runs = spring_.prepared() && (on(param_at("spring_on")) || stage2_[S_SPRING_WET] > 0.0001f);

  FrameTerms f;
  float peak = 0.0f;
  for (size_t at = 0; at < n; at += CHUNK) {
    const size_t m = std::min(CHUNK, n - at);
    for (size_t i = 0; i < m; ++i) {
      smooth_and_modulate(c, f);
      frame_terms(c, f);
      sources(c, f, OVERSAMPLING * i);
      chunk_.gains[i] = {f.loop_gain, f.drive_gain, f.k, f.bass_comp, f.amp_gain,
                         f.out_drive, f.blend, f.out_make_up, f.pre_gain};
      back_[i] = {stage2_[S_LEVEL], stage2_[S_DELAY_FEEDBACK], stage2_[S_DELAY_WET], stage2_[S_SPRING_WET]};
    }
    filter(c, OVERSAMPLING * m);
    amplify(OVERSAMPLING * m);
    first_.run(subs_.data(), halves_.data(), 2 * m);
    second_.run(halves_.data(), downs_.data(), m);
    for (size_t i = 0; i < m; ++i) {
      float& l = left[at + i];
      float& r = right[at + i];
      back_end(c, back_[i], downs_[i], l, r);
      peak = std::max(peak, std::max(std::abs(l), std::abs(r)));
    }
  }
  publish_render(c, f, peak);

  const bool quiet = amp_env_.stage == env::IDLE && peak < 0.00001f && notes_.held.empty() && !gen_.running;
  if (!quiet) {
    idle_samples_ = 0;
    return;
  }
  idle_samples_ += n;
  const float hold = c.delay_runs || c.spring_runs ? 4.0f : 0.05f;
  if (static_cast<float>(idle_samples_) > sr_ * hold) fall_asleep();
}

void Kavra::publish_render(const CallTerms& c, const FrameTerms& f, float peak) {
  if (!traces_.reading()) return;
  FxTap& tap = *traces_.tap();
  tap.set_meter(SLOT_PEAK, std::max(tap.meter(SLOT_PEAK), peak));
  tap.set_meter(SLOT_CUTOFF, cutoff_hz_);
  tap.set_meter(SLOT_PITCH1, notes_.voice1.pitch + c.tt);
  tap.set_meter(SLOT_PITCH2, notes_.voice2.pitch + c.tt);
  tap.set_meter(SLOT_LFO1, lfo1_.at(c.lfo1_shape));
  tap.set_meter(SLOT_LFO2, lfo2_.at(c.lfo2_shape));
  tap.set_meter(SLOT_OSC3, osc::naive(f.osc3_source_mix, f.osc3_phase));
  tap.set_meter(SLOT_RESONANCE, f.resonance);
  tap.set_meter(SLOT_DRIVE, f.drive);
}

void Kavra::fall_asleep() {
  asleep_ = true;
  delay_.reset();
  spring_.reset();
  ladder_.reset();
  feedback_ = 0.0f;
  first_.reset();
  second_.reset();
}

}  // namespace plenvor::dsp::kavra::synth
