#include "dsp/classic/fet.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dsp/classic/fet_params.h"
#include "dsp/classic/snap.h"
#include "dsp/classic/wet_mix.h"
#include "dsp/envelope.h"
#include "dsp/knee.h"
#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/tanh_lanes.h"

namespace plenvor::dsp::classic {

namespace {

// Frames processed between two hand-overs to the traces.
constexpr size_t RUN = 64;
constexpr float KNEES_DB[] = {6.0f, 4.0f, 3.0f, 2.0f};  // paired with FET_RATIOS
constexpr float THRESHOLD_DB = -10.0f;
constexpr float COLOUR_HEADROOM = 1.2589254f;  // 2 dB: where the colour curve starts to bend

// The colour stage's drive for a gain reduction (dB) and all-ratios blend.
Lanes colour_drive(Lanes envelope, Lanes blend) {
  const Lanes k = 0.12f + 0.035f * envelope;
  const Lanes cap = splat(0.9f);
  return (k < cap ? k : cap) + 0.5f * blend;
}

}  // namespace

Fet::Fet() : dc_pole_(dc_pole(5.0f, 48000.0f)) { set_params({}); }

void Fet::set_time_coefs() {
  const float a = attack_us_ / 1000.0f, r = release_ms_;
  attack_coef_ = ms_coef(a, sample_rate_);
  release_coef_ = ms_coef(r, sample_rate_);
  all_attack_coef_ = ms_coef(2.5f * a + 0.15f, sample_rate_);
  all_release_coef_ = ms_coef(0.55f * r, sample_rate_);
}

void Fet::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  for (Smoother* s : {&input_, &output_, &mix_, &slope_, &knee_, &all_}) s->set_time(0.02f, sample_rate);
  dc_pole_ = dc_pole(5.0f, sample_rate);
  for (DcBlocker& d : dc_) d.reset();
  set_time_coefs();
  traces_.prepare(sample_rate);
  initialised_ = false;
}

void Fet::set_params(const ParamMap& params) {
  const ParamValues v(params, FET_PARAMS);
  input_.target = db_to_linear(v[FET_INPUT]);
  output_.target = db_to_linear(v[FET_OUTPUT]);
  mix_.target = std::clamp(v[FET_MIX], 0.0f, 1.0f);
  const size_t ratio = nearest(FET_RATIOS, v[FET_RATIO]);
  slope_.target = 1.0f - 1.0f / FET_RATIOS[ratio];
  knee_.target = KNEES_DB[ratio];
  all_.target = v.on(FET_ALL) ? 1.0f : 0.0f;
  attack_us_ = std::clamp(v[FET_ATTACK], 20.0f, 800.0f);
  release_ms_ = std::clamp(v[FET_RELEASE], 50.0f, 1100.0f);
  set_time_coefs();
  if (!initialised_) {
    for (Smoother* s : {&input_, &output_, &mix_, &slope_, &knee_, &all_}) s->jump();
    initialised_ = true;
  }
}

void Fet::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  const size_t n = left.size();
  float drive = 0.12f;  // colour drive of the block's last frame
  // Runs of frames in passes: the glides, the driven detector and its static curve four frames at
  // a time, the envelope (the one recursion of the gain path), the gains and colour four at a
  // time, then the DC blockers (the other recursion) and the mix.
  for (size_t at = 0; at < n; at += RUN) {
    const size_t m = std::min(RUN, n - at), lanes = whole_lanes(m);
    float* io_l = left.data() + at;
    float* io_r = right.data() + at;
    float in_gain[RUN], out_gain[RUN], mix[RUN], slope[RUN], knee[RUN], blend[RUN];
    float wet_l[RUN] = {}, wet_r[RUN] = {}, targets[RUN], attack[RUN], release[RUN], envelopes[RUN] = {};
    float input_peaks[RUN], output_peaks[RUN];
    input_.run(in_gain, m);
    output_.run(out_gain, m);
    mix_.run(mix, m);
    const bool steady_blend = all_.settled();
    const Lanes steady_bias_tanh = tanh_lanes(splat(0.12f + 0.08f * all_.value));
    slope_.run(slope, m);
    knee_.run(knee, m);
    all_.run(blend, m);
    for (size_t k = m; k < lanes; ++k) in_gain[k] = slope[k] = knee[k] = blend[k] = 0.0f;
    std::copy_n(io_l, m, wet_l);
    std::copy_n(io_r, m, wet_r);
    const bool any_all = *std::max_element(blend, blend + m) > 0.0f;

    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes gain = load_lanes(in_gain + k);
      const Lanes dl = load_lanes(wet_l + k) * gain, dr = load_lanes(wet_r + k) * gain;
      store_lanes(wet_l + k, dl);
      store_lanes(wet_r + k, dr);
      const Lanes al = dl < 0.0f ? -dl : dl, ar = dr < 0.0f ? -dr : dr;
      const Lanes peak = al > ar ? al : ar;
      store_lanes(input_peaks + k, peak);
      // A non-finite sample is not heard by the detector, so it cannot hold the envelope.
      const Lanes heard = peak <= FLT_MAX ? peak : Lanes{};
      const Lanes over = linear_to_db(heard) - THRESHOLD_DB;
      Lanes g = soft_knee_db(over, load_lanes(slope + k), load_lanes(knee + k));
      const Lanes b = load_lanes(blend + k);
      if (any_all) {
        const Lanes a = soft_knee_db(over + 3.0f, splat(0.75f), splat(10.0f));
        const Lanes hard = soft_knee_db(over - 3.0f, splat(1.0f), splat(6.0f));
        g = g + b * (a + 0.37f * hard - g);
      }
      store_lanes(targets + k, g);
      store_lanes(attack + k, attack_coef_ + b * (all_attack_coef_ - attack_coef_));
      store_lanes(release + k, release_coef_ + b * (all_release_coef_ - release_coef_));
    }

    float envelope = envelope_;
    for (size_t k = 0; k < m; ++k) {
      envelope = follow(envelope, targets[k], attack[k], release[k]);
      if (!(envelope >= 0.000001f)) envelope = 0.0f;
      envelopes[k] = envelope;
    }
    envelope_ = envelope;

    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes env = load_lanes(envelopes + k), b = load_lanes(blend + k);
      const Lanes gain = db_to_linear(-env);
      const Lanes drive_k = colour_drive(env, b);
      const Lanes bias = 0.12f + 0.08f * b;
      const Lanes tb = steady_blend ? steady_bias_tanh : tanh_lanes(bias);
      const Lanes scale = (COLOUR_HEADROOM / drive_k) / (1.0f - tb * tb);
      const Lanes vl = load_lanes(wet_l + k) * gain, vr = load_lanes(wet_r + k) * gain;
      store_lanes(wet_l + k, (tanh_lanes(bias + drive_k * vl / COLOUR_HEADROOM) - tb) * scale);
      store_lanes(wet_r + k, (tanh_lanes(bias + drive_k * vr / COLOUR_HEADROOM) - tb) * scale);
    }
    drive = std::min(0.12f + 0.035f * envelopes[m - 1], 0.9f) + 0.5f * blend[m - 1];

    dc_[0].run(wet_l, m, dc_pole_);
    dc_[1].run(wet_r, m, dc_pole_);
    mix_wet(wet_l, wet_r, out_gain, mix, io_l, io_r, output_peaks, m);

    traces_.push_block(TRACE_INPUT, {input_peaks, m});
    traces_.push_block(TRACE_OUTPUT, {output_peaks, m});
    traces_.push_block(TRACE_REDUCTION, {envelopes, m});
  }
  traces_.set_meter(METER_REDUCTION, envelope_);
  traces_.set_meter(METER_COLOUR, n ? std::clamp((drive - 0.12f) / 1.28f, 0.0f, 1.0f) : 0.0f);
  traces_.set_meter(METER_ALL, all_.value);
}

void Fet::reset() {
  envelope_ = 0.0f;
  for (DcBlocker& d : dc_) d.reset();
}

}  // namespace plenvor::dsp::classic
