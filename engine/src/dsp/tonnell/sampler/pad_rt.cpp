/*
 * Turns a pad's stored values into what the voices play with, in two steps. The first converts
 * units once, without knowing the sample rate: decibels to gains, milliseconds to seconds, pan to
 * two gains. The second takes that result and a rate and gives frame counts, per-frame factors and
 * filter gains, so it must run again when either changes.
 */
#include "dsp/tonnell/sampler/pad_rt.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plenvor::dsp::tonnell::sampler {

namespace {

constexpr double PI = 3.14159265358979323846;

}  // namespace

PadRt PadRt::from(const state::PadValues& values) {
  using namespace state;
  const PadValues v = state::in_range(values);
  PadRt p;
  p.pitch = std::pow(2.0, (v[TUNE_ST] + v[CENTS] / 100.0) / 12.0);
  p.start_s = v[START_MS] / 1000.0;
  const size_t eq_rows[10] = {EQ_LOW_HZ, EQ_LOW_DB, EQ_MID1_HZ, EQ_MID1_DB, EQ_MID1_Q,
                              EQ_MID2_HZ, EQ_MID2_DB, EQ_MID2_Q, EQ_HIGH_HZ, EQ_HIGH_DB};
  for (size_t i = 0; i < 10; ++i) p.eq[i] = static_cast<float>(v[eq_rows[i]]);
  p.trans = {static_cast<float>(v[TRANS_ATTACK_DB]), static_cast<float>(v[TRANS_SUSTAIN_DB])};
  p.gain = static_cast<float>(std::pow(10.0, v[LEVEL_DB] / 20.0));
  // Constant-power pan: 0 gives pi/4 and a gain of 1 on both sides, 1 gives pi/2 and gains of 0
  // and about 1.414.
  const double angle = (v[PAN] + 1.0) * PI / 4.0;
  p.pan_l = static_cast<float>(std::sqrt(2.0) * std::cos(angle));
  p.pan_r = static_cast<float>(std::sqrt(2.0) * std::sin(angle));
  p.attack_s = static_cast<float>(v[ATTACK_MS] / 1000.0);
  p.hold_s = static_cast<float>(v[HOLD_MS] / 1000.0);
  // Infinity here makes at() set decay_off, which holds the envelope at 1.
  p.decay_s = v[DECAY_MS] >= 9999.5 ? std::numeric_limits<float>::infinity() : static_cast<float>(v[DECAY_MS] / 1000.0);
  p.release_s = static_cast<float>(v[RELEASE_MS] / 1000.0);
  p.lowpass_hz = static_cast<float>(v[LOWPASS_HZ]);
  p.highpass_hz = static_cast<float>(v[HIGHPASS_HZ]);
  p.damping = static_cast<float>(std::max(1.414 - 1.33 * v[RESONANCE], 0.06));
  p.drive = static_cast<float>(v[DRIVE]);
  p.vel_sens = static_cast<float>(v[VEL_SENS]);
  p.choke = static_cast<int32_t>(std::lround(v[CHOKE]));
  p.room = static_cast<float>(v[ROOM]);
  p.comp = {static_cast<float>(v[COMP_THRESHOLD_DB]), static_cast<float>(v[COMP_RATIO]),
            static_cast<float>(v[COMP_ATTACK_MS]), static_cast<float>(v[COMP_RELEASE_MS]),
            static_cast<float>(v[COMP_MAKEUP_DB])};
  p.sat_type = static_cast<uint8_t>(std::clamp<long>(std::lround(v[SAT_TYPE]), 0, 3));
  p.hit = static_cast<uint8_t>(std::clamp<long>(std::lround(v[HIT]), 0, 8));
  p.gated = v[GATED] > 0.5;
  p.reverse = v[REVERSE] > 0.5;
  p.mute = v[MUTE] > 0.5;
  p.solo = v[SOLO] > 0.5;
  p.eq_on = std::fabs(v[EQ_LOW_DB]) > 0.01 || std::fabs(v[EQ_MID1_DB]) > 0.01 || std::fabs(v[EQ_MID2_DB]) > 0.01 ||
            std::fabs(v[EQ_HIGH_DB]) > 0.01;
  p.comp_on = v[COMP_RATIO] > 1.001;
  return p;
}

PadCoefs PadCoefs::at(const PadRt& p, float rate) {
  constexpr float PI_F = 3.14159265358979f;
  PadCoefs c;
  // The 0.45 cap keeps the tangent clear of its pole at half the rate.
  c.lp_t = std::tan(PI_F * std::min(p.lowpass_hz, 0.45f * rate) / rate);
  c.hp_t = std::tan(PI_F * std::min(p.highpass_hz, 0.45f * rate) / rate);
  // A voice's lp_g only creeps towards its target, so the 0.999 lets the filter stop just short of
  // it.
  c.lp_rest = 0.999f * std::tan(PI_F * std::min(0.45f * rate, 19990.0f) / rate);
  c.hp_rest = std::tan(PI_F * 20.5f / rate);
  c.lp_set = p.lowpass_hz < 19990.0f;
  c.hp_set = p.highpass_hz > 20.5f;
  // A start inside the sample gets at least 1 ms of fade-in, 48 frames at 48 kHz, against a click.
  c.attack = static_cast<uint32_t>(rate * std::max(p.attack_s, p.start_s > 0.0 ? 0.001f : 0.0f));
  c.hold = static_cast<uint32_t>(rate * p.hold_s);
  c.decay_off = std::isinf(p.decay_s);
  // exp(-6.9078) is about 0.001, so the envelope falls 60 dB in decay_s; the 5 ms floor prevents
  // division by zero.
  c.decay = c.decay_off ? 1.0f : std::exp(-6.9078f / (rate * std::max(p.decay_s, 0.005f)));
  c.release = std::exp(-6.9078f / (rate * std::max(p.release_s, 0.005f)));
  c.smooth = 1.0f - std::exp(-1.0f / (0.004f * rate));
  c.chain_idle = !p.eq_on && !p.comp_on && p.trans[0] == 0.0f && p.trans[1] == 0.0f && !(p.drive > 0.0005f);
  return c;
}

}  // namespace plenvor::dsp::tonnell::sampler
