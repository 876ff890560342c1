#include "dsp/classic/fet.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "dsp/classic/fet_params.h"
#include "dsp/classic/snap.h"
#include "dsp/classic/wet_mix.h"
#include "dsp/dc_pair.h"
#include "dsp/envelope.h"
#include "dsp/follow_step.h"
#include "dsp/glide_run.h"
#include "dsp/knee.h"
#include "dsp/lanes.h"
#include "dsp/level.h"
#include "dsp/run_largest.h"
#include "dsp/run_math.h"

namespace plenvor::dsp::classic {

namespace {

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
  glides_steady_ = false;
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

void Fet::apply_values() {
  const auto& v = values_;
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

// The glides' values over the next m frames, zeros after them up to whole lanes, and the
// ballistics' coefficients for the blend. Settled glides fill every place once and are then left
// as they are until a value moves again.
void Fet::fill_glides(size_t m) {
  if (glides_steady_) return;  // nothing has moved since: apply_values clears it
  Glides& g = glides_;
  const bool settled = fill_glide_run({{&input_, g.in_gain},
                                       {&output_, g.out_gain},
                                       {&mix_, g.mix},
                                       {&slope_, g.slope},
                                       {&knee_, g.knee},
                                       {&all_, g.blend}},
                                      m, RUN);
  const size_t count = settled ? RUN : m;
  for (size_t k = count; k < whole_lanes(count); ++k) g.in_gain[k] = g.slope[k] = g.knee[k] = g.blend[k] = 0.0f;
  for (size_t k = 0; k < whole_lanes(count); k += 4) {
    const Lanes b = load_lanes(g.blend + k);
    store_lanes(g.attack + k, attack_coef_ + b * (all_attack_coef_ - attack_coef_));
    store_lanes(g.release + k, release_coef_ + b * (all_release_coef_ - release_coef_));
  }
  glides_steady_ = settled;
}

void Fet::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  const size_t n = left.size();
  float drive = 0.12f;  // colour drive of the block's last frame
  const bool reading = traces_.reading();
  // Runs of frames in passes: the glides, the driven detector and its static curve four frames at
  // a time, the envelope (the one recursion of the gain path), the gains and colour four at a
  // time, then the DC blockers (the other recursion) and the mix.
  for (size_t at = 0; at < n;) {
    // Runs never cross a trace period, so each run reaches the traces as one summary.
    const size_t m = std::min({RUN, n - at, size_t{traces_.period_left(TRACE_INPUT)}});
    const size_t lanes = whole_lanes(m);
    float* io_l = left.data() + at;
    float* io_r = right.data() + at;
    const float* in_gain = glides_.in_gain;
    const float* out_gain = glides_.out_gain;
    const float* mix = glides_.mix;
    const float* slope = glides_.slope;
    const float* knee = glides_.knee;
    const float* blend = glides_.blend;
    const float* attack = glides_.attack;
    const float* release = glides_.release;
    float wet_l[RUN], wet_r[RUN], targets[RUN], envelopes[RUN];
    float input_peaks[RUN], output_peaks[RUN];
    const bool steady_blend = all_.settled();
    fill_glides(m);
    // The places after the run up to whole lanes hold zeros.
    for (size_t k = m; k < lanes; ++k) wet_l[k] = wet_r[k] = envelopes[k] = 0.0f;
    // A blend settled at 0 leaves the all-ratios curve out; while it glides, b = 0 leaves g as it is.
    const bool any_all = !(steady_blend && all_.value == 0.0f);
    // The input is read in place unless the run ends within a vector.
    const float *dry_l, *dry_r;
    dry_input(io_l, io_r, wet_l, wet_r, m, lanes, dry_l, dry_r);

    // The driven levels in dB: linear_to_db over the run, its logarithms in one call.
    float levels[RUN];
    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes gain = load_lanes(in_gain + k);
      const Lanes dl = load_lanes(dry_l + k) * gain, dr = load_lanes(dry_r + k) * gain;
      store_lanes(wet_l + k, dl);
      store_lanes(wet_r + k, dr);
      const Lanes al = dl < 0.0f ? -dl : dl, ar = dr < 0.0f ? -dr : dr;
      const Lanes peak = al > ar ? al : ar;
      store_lanes(input_peaks + k, peak);
      // A non-finite sample is not heard by the detector, so it cannot hold the envelope.
      const Lanes heard = peak <= FLT_MAX ? peak : Lanes{};
      store_lanes(levels + k, heard > 1e-9f ? heard : splat(1e-9f));
    }
    log2_run({levels, lanes});
    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes over = 6.0205999f * load_lanes(levels + k) - THRESHOLD_DB;
      Lanes g = soft_knee_db(over, load_lanes(slope + k), load_lanes(knee + k));
      const Lanes b = load_lanes(blend + k);
      if (any_all) {
        const Lanes a = soft_knee_db(over + 3.0f, splat(0.75f), splat(10.0f));
        const Lanes hard = soft_knee_db(over - 3.0f, splat(1.0f), splat(6.0f));
        g = g + b * (a + 0.37f * hard - g);
      }
      store_lanes(targets + k, g);
    }

    // Every attack, from 20 us to 2.15 ms, is quicker than every release, from 27.5 ms on, and so
    // is any blend of the two sets.
    float envelope = envelope_;
    for (size_t k = 0; k < m; ++k) {
      envelope = follow_step_quick_rise(envelope, targets[k], attack[k], release[k]);
      if (!(envelope >= 0.000001f)) envelope = 0.0f;
      envelopes[k] = envelope;
    }
    envelope_ = envelope;

    // The colour curve's arguments, then all its tanh values in one call: left at [0, lanes),
    // right at [lanes, 2 lanes), the bias at [2 lanes, 3 lanes) while the blend moves (while it
    // is settled the bias is the same for every frame, and its tanh is kept).
    alignas(16) float curve[3 * RUN + 4];
    float headroom_over_drive[RUN];
    float gains[RUN];  // db_to_linear(-envelope), its powers of ten in one call
    for (size_t k = 0; k < lanes; k += 4) store_lanes(gains + k, -load_lanes(envelopes + k) / 20.0f);
    exp10_run({gains, lanes});
    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes env = load_lanes(envelopes + k), b = load_lanes(blend + k);
      const Lanes gain = load_lanes(gains + k);
      const Lanes drive_k = colour_drive(env, b);
      const Lanes bias = 0.12f + 0.08f * b;
      const Lanes vl = load_lanes(wet_l + k) * gain, vr = load_lanes(wet_r + k) * gain;
      store_lanes(curve + k, bias + drive_k * vl / COLOUR_HEADROOM);
      store_lanes(curve + lanes + k, bias + drive_k * vr / COLOUR_HEADROOM);
      store_lanes(curve + 2 * lanes + k, bias);
      store_lanes(headroom_over_drive + k, COLOUR_HEADROOM / drive_k);
    }
    if (steady_blend && curve[2 * lanes] != steady_bias_) {
      steady_bias_ = steady_bias_tanh_ = curve[2 * lanes];
      tanh_run({&steady_bias_tanh_, 1});
    }
    tanh_run({curve, steady_blend ? 2 * lanes : 3 * lanes});
    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes tb = steady_blend ? splat(steady_bias_tanh_) : load_lanes(curve + 2 * lanes + k);
      const Lanes scale = load_lanes(headroom_over_drive + k) / (1.0f - tb * tb);
      store_lanes(wet_l + k, (load_lanes(curve + k) - tb) * scale);
      store_lanes(wet_r + k, (load_lanes(curve + lanes + k) - tb) * scale);
    }
    drive = std::min(0.12f + 0.035f * envelopes[m - 1], 0.9f) + 0.5f * blend[m - 1];

    dc_run_pair(dc_[0], dc_[1], wet_l, wet_r, m, dc_pole_);
    mix_wet(wet_l, wet_r, out_gain, mix, io_l, io_r, reading ? output_peaks : nullptr, m);

    if (reading) {
      const auto frames = static_cast<uint32_t>(m);
      traces_.push_summary(TRACE_INPUT, frames, largest_of({input_peaks, m}));
      traces_.push_summary(TRACE_OUTPUT, frames, largest_of({output_peaks, m}));
      traces_.push_summary(TRACE_REDUCTION, frames, largest_of({envelopes, m}));
    }
    at += m;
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
