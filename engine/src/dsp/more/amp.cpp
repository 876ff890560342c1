#include "dsp/more/amp.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/level.h"
#include "dsp/more/amp_params.h"

namespace plenvor::dsp::more {

namespace {

// Per model: clean, crunch, high gain.
constexpr float INPUT_HIGH_PASS_HZ[3] = {90.0f, 90.0f, 140.0f};
constexpr float VOICING_DB[3] = {2.0f, 6.0f, 9.0f};
constexpr float POST_LOW_PASS_HZ[3] = {9000.0f, 7500.0f, 6500.0f};
constexpr float SECOND_STAGE_GAIN[3] = {0.0f, 2.5f, 6.0f};  // 0: no second stage

constexpr AmpFilter CABINET_FILTERS[] = {
    {FilterKind::HighPass, 85.0f, 0.9f, 0.0f},  {FilterKind::Peak, 115.0f, 1.2f, 3.0f},
    {FilterKind::Peak, 420.0f, 1.0f, -3.5f},    {FilterKind::Peak, 2700.0f, 1.3f, 4.0f},
    {FilterKind::LowPass, 5200.0f, 0.8f, 0.0f}, {FilterKind::LowPass, 6000.0f, 0.6f, 0.0f},
};

std::array<AmpFilter, 4> tone_stack(float bass, float mid, float treble, float presence) {
  return {{{FilterKind::LowShelf, 130.0f, 0.707f, bass},
           {FilterKind::Peak, 650.0f, 0.7f, mid},
           {FilterKind::HighShelf, 3200.0f, 0.707f, treble},
           {FilterKind::Peak, 4200.0f, 0.9f, presence}}};
}

// Frames whose output mix goes to the audio ring at once.
constexpr size_t RING_RUN = 64;

}  // namespace

std::vector<AmpFilter> amp_filters(bool cab, float bass, float mid, float treble, float presence) {
  const auto stack = tone_stack(bass, mid, treble, presence);
  std::vector<AmpFilter> out(stack.begin(), stack.end());
  if (cab) out.insert(out.end(), std::begin(CABINET_FILTERS), std::end(CABINET_FILTERS));
  return out;
}

float amp_tube(float x, float bias) { return std::tanh(x + bias) - std::tanh(bias); }

Amp::Amp() { set_params(defaults_of(AMP_PARAMS)); }

void Amp::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
}

void Amp::set_params(const ParamMap& params) {
  const ParamValues v(params, AMP_PARAMS);
  const float model = std::round(v[AMP_MODEL]);
  model_ = static_cast<uint8_t>(model >= 0.0f ? std::min(model, 2.0f) : 0.0f);
  drive_ = db_to_linear(v[AMP_GAIN]);
  cab_on_ = v.on(AMP_CAB);
  level_ = db_to_linear(v.or_absent(AMP_LEVEL, -6.0f));  // an absent level falls back to -6 dB
  const auto stack = tone_stack(v[AMP_BASS], v[AMP_MID], v[AMP_TREBLE], v[AMP_PRESENCE]);
  const float sr = sample_rate_;
  for (Channel& ch : channels_) {
    ch.input_high_pass.set(FilterKind::HighPass, sr, INPUT_HIGH_PASS_HZ[model_], 0.707f, 0.0f);
    ch.voicing.set(FilterKind::Peak, sr, 750.0f, 0.6f, VOICING_DB[model_]);
    ch.post_high_pass.set(FilterKind::HighPass, sr, 160.0f, 0.707f, 0.0f);
    ch.post_low_pass.set(FilterKind::LowPass, sr, POST_LOW_PASS_HZ[model_], 0.707f, 0.0f);
    ch.second_high_pass.set(FilterKind::HighPass, sr, 60.0f, 0.707f, 0.0f);
    for (size_t i = 0; i < TONE_STACK; ++i) ch.tone_stack[i].set(stack[i].kind, sr, stack[i].hz, stack[i].q, stack[i].db);
    for (size_t i = 0; i < CABINET; ++i) {
      const AmpFilter& f = CABINET_FILTERS[i];
      ch.cabinet[i].set(f.kind, sr, f.hz, f.q, f.db);
    }
  }
}

void Amp::run_channel(Channel& ch, std::span<float> io, float& input_peak, float& drive_peak, float& output_peak) {
  const float second_gain = SECOND_STAGE_GAIN[model_];
  const bool high_gain = model_ == MODEL_HIGH_GAIN;
  for (float& sample : io) {
    const float x = sample;
    const float p = drive_ * ch.voicing.tick(ch.input_high_pass.tick(x));
    float y = std::tanh(p + 0.15f) - 0.14888504f;  // amp_tube(p, 0.15)
    y = ch.post_low_pass.tick(ch.post_high_pass.tick(y));
    if (second_gain > 0.0f) {
      y = std::tanh(second_gain * y - 0.1f) + 0.0996680f;  // amp_tube(k y, -0.1)
      y = ch.second_high_pass.tick(y);
      if (high_gain) y = std::tanh(2.5f * y);
    }
    for (Biquad& b : ch.tone_stack) y = b.tick(y);
    if (cab_on_)
      for (Biquad& b : ch.cabinet) y = b.tick(y);
    const float out = level_ * y;
    sample = out;
    input_peak = std::max(input_peak, std::fabs(x));
    drive_peak = std::max(drive_peak, std::fabs(p));
    output_peak = std::max(output_peak, std::fabs(out));
  }
}

void Amp::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  const size_t n = std::min(left.size(), right.size());
  float input_peak = 0.0f, drive_peak = 0.0f, output_peak = 0.0f;
  run_channel(channels_[0], left.first(n), input_peak, drive_peak, output_peak);
  run_channel(channels_[1], right.first(n), input_peak, drive_peak, output_peak);
  float mono[RING_RUN];
  for (size_t at = 0; at < n; at += RING_RUN) {
    const size_t m = std::min(RING_RUN, n - at);
    for (size_t k = 0; k < m; ++k) mono[k] = (left[at + k] + right[at + k]) * 0.5f;
    traces_.push_audio_block(0, {mono, m});
  }
  traces_.set_meter(METER_INPUT, input_peak);
  traces_.set_meter(METER_DRIVE, drive_peak);
  traces_.set_meter(METER_OUTPUT, output_peak);
}

void Amp::reset() {
  for (Channel& ch : channels_) {
    for (Biquad& b : ch.cabinet) b.reset();
    for (Biquad& b : ch.tone_stack) b.reset();
    for (Biquad* b : {&ch.input_high_pass, &ch.voicing, &ch.post_high_pass, &ch.post_low_pass, &ch.second_high_pass})
      b->reset();
  }
}

}  // namespace plenvor::dsp::more
