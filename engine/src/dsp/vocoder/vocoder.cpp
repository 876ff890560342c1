#include "dsp/vocoder/vocoder.h"

#include <algorithm>
#include <cmath>

#include "dsp/envelope.h"
#include "dsp/flush.h"
#include "dsp/level.h"
#include "dsp/param_list.h"
#include "dsp/vocoder/vocoder_params.h"

namespace plenvor::dsp::vocoder {
namespace {

// The phase-scattering all-pass sections of each channel: (centre Hz, damping).
constexpr float ALLPASS[5][2] = {
    {240.0f, 1.8f}, {610.0f, 2.2f}, {1500.0f, 2.6f}, {3300.0f, 3.0f}, {6400.0f, 3.4f}};

float unit(float v) { return std::clamp(v, 0.0f, 1.0f); }

// 1 - exp(-1 / (seconds x rate)): a one-pole step's share of the distance to its target.
float step_coef(float seconds, float sample_rate) { return 1.0f - time_coef(seconds, sample_rate); }

// The key and scale in force: the `key` and `scale` parameters, or the project's key (and its
// scale, chromatic without one) when followed and known.
void resolve_key(const LastValues<VOCODER_PARAM_COUNT>& v, std::optional<double> pkey,
                 std::optional<double> pscale, uint32_t& key, uint32_t& scale) {
  key = uint32_t(v.choice(VOCODER_KEY, 0, 11));
  scale = uint32_t(v.choice(VOCODER_SCALE, 0, 12));
  if (!v.on(VOCODER_FOLLOW_PROJECT) || !pkey || !(*pkey >= 0.0)) return;
  key = uint32_t(std::fmod(std::trunc(std::min(*pkey, 1e9)), 12.0));
  if (!pscale) {
    scale = tune::CHROMATIC;
    return;
  }
  // A custom project scale (13) is taken as the last listed one.
  const double row = std::trunc(*pscale);
  scale = row >= 12.0 ? 12u : row > 0.0 ? uint32_t(row) : 0u;
}

std::optional<double> entry(const ParamMap& params, std::string_view name) {
  const auto it = params.find(name);
  return it == params.end() ? std::nullopt : std::optional(it->second);
}

bool same_bank(const BankSettings& a, const BankSettings& b) {
  return a.bands == b.bands && a.low_hz == b.low_hz && a.high_hz == b.high_hz && a.sharpness == b.sharpness &&
         a.tilt_db == b.tilt_db && a.width == b.width && a.attack_ms == b.attack_ms &&
         a.release_ms == b.release_ms;
}

}  // namespace

Vocoder::Vocoder() {
  set_params({});
  prepare(48000.0f, 0);
}

void Vocoder::set_params(const ParamMap& params) {
  values_.read(params);
  project_key_ = entry(params, "_pkey");
  project_scale_ = entry(params, "_pscale");
  apply_values();
}

bool Vocoder::set_param_real(uint32_t index, double value) {
  if (!values_.set(index, value)) return false;
  apply_values();
  return true;
}

void Vocoder::apply_values() {
  const LastValues<VOCODER_PARAM_COUNT>& v = values_;
  VocoderSettings s;
  CarrierSettings& c = s.carrier;
  uint32_t scale = 0;
  resolve_key(v, project_key_, project_scale_, c.key, scale);
  c.mask = tune::mask_of(c.key, scale);
  s.sidechain = v.choice(VOCODER_CARRIER, 0, 1) > 0;
  c.notes = uint8_t(v.choice(VOCODER_NOTES, 0, 3));
  c.chord = uint8_t(v.choice(VOCODER_CHORD, 0, 5));
  c.root = v.choice(VOCODER_ROOT, -1000, 1000);
  c.octave = v.choice(VOCODER_OCTAVE, -2, 2);
  c.snap = unit(v[VOCODER_SNAP]);
  c.glide_ms = std::max(v[VOCODER_GLIDE], 1.0f);
  c.wave = uint8_t(v.choice(VOCODER_WAVE, 0, 3));
  c.detune = unit(v[VOCODER_DETUNE]);
  s.noise = unit(v[VOCODER_NOISE]);
  BankSettings& b = s.bank;
  b.bands = size_t(v.choice(VOCODER_BANDS, 8, 32));
  b.low_hz = std::clamp(v[VOCODER_LOW], 50.0f, 500.0f);
  b.high_hz = std::clamp(v[VOCODER_HIGH], 2000.0f, 16000.0f);
  s.formant = std::clamp(v[VOCODER_FORMANT], -12.0f, 12.0f);
  b.sharpness = unit(v[VOCODER_SHARPNESS]);
  s.clarity = unit(v[VOCODER_CLARITY]);
  s.consonants = unit(v[VOCODER_CONSONANTS]);
  b.attack_ms = std::max(v[VOCODER_ATTACK], 0.5f);
  b.release_ms = std::max(v[VOCODER_RELEASE], 5.0f);
  s.gate_db = v[VOCODER_GATE];
  b.tilt_db = std::clamp(v[VOCODER_TILT], -12.0f, 12.0f);
  b.width = unit(v[VOCODER_WIDTH]);
  s.mix = unit(v[VOCODER_MIX]);
  s.output_gain = db_to_linear(v[VOCODER_OUTPUT]);
  s.freeze = v.on(VOCODER_FREEZE);
  // A change of note source lets the voices go: chord voices would otherwise hang on in MIDI mode.
  if (c.notes != s_.carrier.notes) carrier_.release_all();
  s_ = s;
  if (!running_) {
    // Before the first block after a reset there is nothing to fade or glide from: the settings a
    // processor starts with apply at once, so it plays as a fresh one given them.
    mix_ = s_.mix;
    output_gain_ = s_.output_gain;
    formant_state_ = s_.formant;
    build_bank();
  } else if (s_.bank.bands == bank_.built_count &&
             (!same_bank(s_.bank, built_with_) || formant_state_ != bank_.built_formant)) {
    // Same band count: the new range, sharpness, tilt, width and follower times apply at once; a
    // new count waits for the fade. Settings that leave the bank as built leave it alone.
    build_bank();
  }
}

void Vocoder::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  detector_.configure(sample_rate, 65.0f, 1000.0f);
  consonant_high_.set(FilterKind::HighPass, sample_rate, 4500.0f, 0.707f, 0.0f);
  consonant_low_.set(FilterKind::LowPass, sample_rate, 1200.0f, 0.707f, 0.0f);
  for (size_t i = 0; i < 5; ++i) {
    const double w = 2.0 * M_PI * std::min(double(ALLPASS[i][0]), 0.4 * sample_rate) / sample_rate;
    const double alpha = std::sin(w) / ALLPASS[i][1];
    const float c = float((1.0 - alpha) / (1.0 + alpha)), b = float(-2.0 * std::cos(w) / (1.0 + alpha));
    allpass_left_[i] = allpass_right_[i] = Biquad{c, b, 1.0f, b, c};
  }
  display_period_ = std::max<uint64_t>(uint64_t(sample_rate / 50.0f) / TICK, 1);
  traces_.prepare(sample_rate);
  traces_.tap()->set_rates(sample_rate, sample_rate / float(TICK * display_period_));
  reset();
}

void Vocoder::reset() {
  detector_.reset();
  bank_.clear();
  // A change of band count or formant still under way is completed at once.
  formant_state_ = s_.formant;
  build_bank();
  consonant_high_.reset();
  consonant_low_.reset();
  for (Biquad& b : allpass_left_) b.reset();
  for (Biquad& b : allpass_right_) b.reset();
  high_env_ = low_env_ = consonant_ = mean_square_ = gate_ = detected_ = 0.0f;
  carrier_.reset();
  fade_ = 1.0f;
  rebuild_pending_ = false;
  mix_ = s_.mix;
  output_gain_ = s_.output_gain;
  tick_ = 0;
  display_count_ = 0;
  noise_state_ = NOISE_SEED;
  dither_ = DITHER;
  running_ = false;
}

void Vocoder::build_bank() {
  bank_.build(s_.bank, formant_state_, sample_rate_);
  built_with_ = s_.bank;
}

void Vocoder::process(std::span<float> left, std::span<float> right, const ProcessCtx& ctx) {
  const size_t n = std::min(left.size(), right.size());
  const Sidechain* sidechain = s_.sidechain && ctx.sidechain ? &*ctx.sidechain : nullptr;
  traces_.set_meter(METER_SIDECHAIN, sidechain ? 1.0f : 0.0f);
  const float sr = sample_rate_;
  // The gate compares the mean square with the threshold squared.
  const BlockConstants k{step_coef(0.005f, sr), step_coef(0.01f, sr),           time_coef(0.002f, sr),
                         time_coef(0.08f, sr),  step_coef(0.0015f, sr),         step_coef(0.04f, sr),
                         step_coef(0.015f, sr), db_to_linear(2.0f * s_.gate_db)};
  block_in_peak_ = block_out_peak_ = 0.0f;
  running_ = true;
  // Notes at their frames; those at or after the block's end once the block is done.
  play_block(
      ctx.midi, n,
      [&](size_t from, size_t to) {
        while (from < to) {
          if (tick_ == 0) control_tick();
          const size_t count = std::min<size_t>(TICK - tick_, to - from);
          run_frames(left.data(), right.data(), sidechain, from, count, k);
          tick_ = (tick_ + count) % TICK;
          from += count;
        }
      },
      [&](const ChannelMessage& m) { carrier_.on_note(m, s_.carrier); });
  flush_state(consonant_high_);
  flush_state(consonant_low_);
  for (Biquad& b : allpass_left_) flush_state(b);
  for (Biquad& b : allpass_right_) flush_state(b);
  // The control tick's values, once per block.
  if (n > 0) {
    traces_.set_meter(METER_BANDS, float(bank_.active));
    traces_.set_meter(METER_DETECTED, detected_);
    traces_.set_meter(METER_LOWEST, carrier_.lowest_held);
    traces_.set_meter(METER_CLASSES, float(carrier_.held_classes));
    traces_.set_meter(METER_CONSONANT, consonant_);
    traces_.set_meter(METER_GATE, gate_);
  }
  const FxTap& tap = *traces_.tap();
  traces_.set_meter(METER_INPUT_PEAK, std::max(tap.meter(METER_INPUT_PEAK), block_in_peak_));
  traces_.set_meter(METER_OUTPUT_PEAK, std::max(tap.meter(METER_OUTPUT_PEAK), block_out_peak_));
}

void Vocoder::control_tick() {
  carrier_.clock += TICK;
  if (s_.carrier.notes != MIDI) carrier_.assign_chord(s_.carrier);
  carrier_.update_voices(s_.carrier, sample_rate_);
  if (s_.bank.bands != bank_.built_count) {
    rebuild_pending_ = true;
  } else if (s_.bank.low_hz != bank_.built_low || s_.bank.high_hz != bank_.built_high ||
             s_.bank.sharpness != bank_.built_sharpness) {
    build_bank();
  }
  // The formant glides at 60 semitones a second, the bank redesigned on the way.
  if (std::fabs(formant_state_ - s_.formant) > 0.0001f) {
    const float most = 960.0f / sample_rate_;
    formant_state_ += std::clamp(s_.formant - formant_state_, -most, most);
  }
  if (std::fabs(formant_state_ - bank_.built_formant) > 0.0001f) build_bank();
  bank_.update_gains(s_.clarity);
  if (++display_count_ >= display_period_) {
    display_count_ = 0;
    float envelopes[MAX_BANDS], peaks[MAX_BANDS];
    for (size_t b = 0; b < MAX_BANDS; ++b) {
      const bool on = b < bank_.active;
      envelopes[b] = on ? bank_.mod_env(b) * gate_ : 0.0f;
      peaks[b] = on ? bank_.peak(b) : 0.0f;
    }
    traces_.push_audio_block(RING_ENVELOPES, envelopes);
    traces_.push_audio_block(RING_PEAKS, peaks);
    for (BandGroup& g : bank_.groups) g.peak = Lanes{};
  }
}

void Vocoder::run_frames(float* left, float* right, const Sidechain* sidechain, size_t at, size_t count,
                         const BlockConstants& k) {
  constexpr size_t RUN = Bank::RUN;
  float x[RUN], carrier[RUN], e[RUN], dither[RUN], consonant[RUN], gate[RUN], wet_left[RUN], wet_right[RUN];
  float* const l = left + at;
  float* const r = right + at;

  // A state that stopped being finite starts again: a bad sample costs only its moment.
  bank_.recover();
  consonant_high_.recover();
  consonant_low_.recover();
  for (Biquad& b : allpass_left_) b.recover();
  for (Biquad& b : allpass_right_) b.recover();
  high_env_ = recovered(high_env_);
  low_env_ = recovered(low_env_);
  consonant_ = recovered(consonant_);
  mean_square_ = recovered(mean_square_);

  // The voice: pitch, consonants, level and the gate.
  for (size_t i = 0; i < count; ++i) {
    const float d = dither_;
    dither_ = -d;
    dither[i] = dither_;
    x[i] = held_for_memory((l[i] + r[i]) * 0.5f) - d;
    if (detector_.feed(x[i])) {
      if (detector_.locked && detector_.period > 0.0f) {
        detected_ = 12.0f * std::log2(detector_.rate / detector_.period / 440.0f) + 69.0f;
        carrier_.on_pitch(detected_, s_.carrier, sample_rate_);
      } else {
        detected_ = 0.0f;
      }
    }
    const float h = consonant_high_.tick(x[i]), lo = consonant_low_.tick(x[i]);
    high_env_ += k.k5 * (std::fabs(h) - high_env_);
    low_env_ += k.k5 * (std::fabs(lo) - low_env_);
    const float c = unit((3.0f * high_env_ - low_env_) / (3.0f * high_env_ + low_env_ + 0.000001f));
    consonant_ += k.k5 * (c - consonant_);
    consonant[i] = consonant_;
    mean_square_ += k.k10 * (x[i] * x[i] - mean_square_);
    const float target = s_.freeze || mean_square_ > k.gate_power ? 1.0f : 0.0f;
    gate_ += (target - gate_) * (1.0f - (target > gate_ ? k.gate_rise : k.gate_fall));
    gate[i] = gate_;
  }

  // The carrier: the sidechain as far as it reaches (silence beyond), else the synth.
  float presence = 1.0f;
  if (sidechain) {
    const std::span<const float> sl = sidechain->left, sr = sidechain->right;
    for (size_t i = 0; i < count; ++i) {
      const size_t f = at + i;
      carrier[i] = held_for_memory(((f < sl.size() ? sl[f] : 0.0f) + (f < sr.size() ? sr[f] : 0.0f)) * 0.5f);
    }
  } else {
    carrier_.render(carrier, count, s_.carrier.wave);
    presence = carrier_.presence;
  }

  // The excitation: the carrier crossfaded toward noise for breath and consonants.
  const float noise = s_.noise;
  for (size_t i = 0; i < count; ++i) {
    uint32_t st = noise_state_;
    st ^= st << 13;
    st ^= st >> 17;
    st ^= st << 5;
    noise_state_ = st;
    const float white = float(st >> 8) * (1.0f / 8388608.0f) - 1.0f;
    const float cw = s_.consonants * consonant[i] * 0.7f;
    e[i] = (1.0f - noise) * (1.0f - cw) * carrier[i] + (0.5f * noise + cw) * white * presence + dither[i];
  }

  // The bank, with the fade: a new band count is built once the wet signal has faded out.
  float fade[RUN];
  size_t done = 0;
  for (size_t i = 0; i < count; ++i) {
    fade_ += ((rebuild_pending_ ? 0.0f : 1.0f) - fade_) * k.fade_rate;
    fade[i] = fade_;
    if (fade_ < 0.001f && rebuild_pending_) {
      bank_.run(x + done, e + done, wet_left + done, wet_right + done, i + 1 - done, s_.freeze,
                k.carrier_decay);
      done = i + 1;
      bank_.clear();
      build_bank();
      rebuild_pending_ = false;
    }
  }
  if (done < count)
    bank_.run(x + done, e + done, wet_left + done, wet_right + done, count - done, s_.freeze,
              k.carrier_decay);

  for (Biquad& b : allpass_left_)
    for (size_t i = 0; i < count; ++i) wet_left[i] = b.tick(wet_left[i]);
  for (Biquad& b : allpass_right_)
    for (size_t i = 0; i < count; ++i) wet_right[i] = b.tick(wet_right[i]);

  float in_peak = block_in_peak_, out_peak = block_out_peak_;
  for (size_t i = 0; i < count; ++i) {
    mix_ += k.smoothing * (s_.mix - mix_);
    output_gain_ += k.smoothing * (s_.output_gain - output_gain_);
    const float g = fade[i] * gate[i] * mix_;
    l[i] = (l[i] * (1.0f - mix_) + wet_left[i] * g) * output_gain_;
    r[i] = (r[i] * (1.0f - mix_) + wet_right[i] * g) * output_gain_;
    in_peak = std::max(in_peak, std::fabs(x[i]));
    out_peak = std::max(out_peak, peak_of(l[i], r[i]));
  }
  block_in_peak_ = in_peak;
  block_out_peak_ = out_peak;
}

}  // namespace plenvor::dsp::vocoder
