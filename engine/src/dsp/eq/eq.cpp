#include "dsp/eq/eq.h"

#include <algorithm>
#include <cmath>

#include "dsp/eq/eq_params.h"
#include "dsp/eq/frames.h"

namespace plenvor::dsp::eq {
namespace {

// Frames of mono ring values gathered before each hand-over to the tap.
constexpr size_t RING_RUN = 256;

double db_gain(double db) { return std::pow(10.0, db / 20.0); }

}  // namespace

Eq::Eq() : out_coef_(std::exp(-1.0 / (0.01 * sample_rate_))) { set_params({}); }

void Eq::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  traces_.prepare(sample_rate);
  traces_.tap()->set_rates(sample_rate, 0.0f);  // no history traces
  grid_ = LoudnessGrid(sample_rate_);
  loudness_scale_ = NAN;
  full_step_ = StepCoefs::of(STEP, sample_rate_, 1.0);
  out_coef_ = std::exp(-1.0 / (0.01 * sample_rate_));
  initialised_ = false;
}

void Eq::set_params(const ParamMap& params) {
  read_params(params, values_);
  for (size_t b = 0; b < BANDS; ++b) retarget(b);
  loudness_scale_ = NAN;  // every band measured again
  apply_globals();
  if (!initialised_) {
    initialised_ = true;
    start_over();
  }
}

bool Eq::set_param_real(uint32_t index, double value) {
  // Until the first whole map after prepare has started the bands over, only a map will do.
  if (index >= PARAM_COUNT || !initialised_) return false;
  values_[index] = value;
  if (index >= GLOBAL_PARAMS) retarget((index - GLOBAL_PARAMS) / BAND_FIELDS);
  apply_globals();
  return true;
}

void Eq::retarget(size_t b) {
  BandCfg t = BandCfg::from_values(std::span(values_).subspan(band_param(b, 0)).first<BAND_FIELDS>());
  t.on = t.on && !t.bypass;
  t.bypass = false;
  (*bands_)[b].retarget(t);
  forget_steady();
  if (!(t == targets_[b])) loudness_stale_[b] = true;
  targets_[b] = t;
}

void Eq::apply_globals() {
  forget_steady();
  output_trim_ = values_[EQ_OUTPUT];
  auto_gain_on_ = values_[EQ_AUTO_GAIN] > 0.5;
  const double scale = values_[EQ_SCALE];
  scale_target_ = scale > 0.0 ? (scale < 2.0 ? scale : 2.0) : 0.0;
  solo_target_ = whole_in(values_[EQ_SOLO_BAND], BANDS);

  // The curve 20 dB louder gets -18 dB: the compensation stays within 18 dB either way.
  auto_gain_ = auto_gain_on_ ? std::clamp(-curve_loudness(), -18.0, 18.0) : 0.0;
  traces_.set_meter(METER_AUTO_GAIN, static_cast<float>(auto_gain_));
  out_target_ = db_gain(output_trim_ + auto_gain_);
}

// Only the bands whose settings moved since they were measured are measured again, all of them
// when the scale moved.
double Eq::curve_loudness() {
  const bool all = !(scale_target_ == loudness_scale_);
  loudness_scale_ = scale_target_;
  for (size_t b = 0; b < BANDS; ++b)
    if (all || loudness_stale_[b]) {
      band_loudness(targets_[b], grid_, scale_target_, (*band_loudness_)[b]);
      loudness_stale_[b] = false;
    }
  return loudness_db(*band_loudness_);
}

void Eq::reset() { start_over(); }

void Eq::start_over() {
  scale_ = scale_target_;
  output_gain_ = out_target_;
  solo_band_ = solo_target_;
  solo_mix_ = solo_band_ ? 1.0 : 0.0;
  solo_memory_[0] = solo_memory_[1] = Pair{};
  wave_->forget();
  forget_steady();
  for (Band& band : *bands_) band.start(sample_rate_, scale_target_);
}

void Eq::forget_steady() {
  steady_known_ = false;
  steady_meters_shown_ = false;
}

// A band that is off and faded out stays so (its settings change only between blocks), so only the
// others are asked each step.
void Eq::find_sounding() {
  sounding_count_ = 0;
  for (Band& band : *bands_)
    if (band.target.on || band.fade != 0.0) sounding_[sounding_count_++] = &band;
  const auto candidates = std::span(sounding_).first(sounding_count_);
  steady_ =
      !candidates.empty() && solo_band_ == 0 && solo_target_ == 0 && scale_ == scale_target_ &&
      std::all_of(candidates.begin(), candidates.end(), [&](const Band* b) { return b->steady(scale_); });
  steady_known_ = true;
}

void Eq::write_mono(size_t ring, std::span<const float> left, std::span<const float> right) {
  if (!traces_.reading()) return;
  float mono[RING_RUN];
  for (size_t at = 0; at < left.size(); at += RING_RUN) {
    const size_t m = std::min(RING_RUN, left.size() - at);
    for (size_t k = 0; k < m; ++k) mono[k] = (left[at + k] + right[at + k]) * 0.5f;
    traces_.push_audio_block(ring, {mono, m});
  }
}

void Eq::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  const size_t n = std::min(left.size(), right.size());
  left = left.first(n), right = right.first(n);
  write_mono(AUDIO_INPUT, left, right);

  const double out_coef = out_coef_, out_target = out_target_;
  std::array<Band, BANDS>& bands = *bands_;
  if (!steady_known_) find_sounding();
  Band* const* sounding = sounding_.data();
  const size_t candidates = sounding_count_;
  if (steady_) {
    run_steady({sounding, candidates}, left, right, out_target, out_coef);
    write_mono(AUDIO_OUTPUT, left, right);
    return;
  }
  // The steps below move fades, designs, memories and meters.
  wave_->forget();
  forget_steady();
  for (size_t at = 0; at < n; at += STEP) {
    const size_t m = std::min(STEP, n - at);
    if (candidates == 0 && solo_band_ == 0 && solo_target_ == 0 && scale_ == scale_target_) {
      // Nothing filters or solos: only the output gain.
      output_gain_ = apply_gain(left.data() + at, right.data() + at, m, out_target, out_coef);
      continue;
    }
    Pair work[STEP], dry[STEP + INPUT_SLACK] = {};
    to_pairs(left.data() + at, right.data() + at, dry, m);

    StepCoefs c = m == STEP ? full_step_ : StepCoefs::of(m, sample_rate_, scale_);
    if (scale_ != scale_target_)
      scale_ = std::fabs(scale_ - scale_target_) < 0.0001
                   ? scale_target_
                   : scale_target_ + (scale_ - scale_target_) * c.scale_glide;
    c.scale = scale_;

    Band* active[BANDS];
    size_t count = 0;
    for (size_t i = 0; i < candidates; ++i)
      if (sounding[i]->begin_step(c)) active[count++] = sounding[i];
    run_in_series({active, count}, dry, work, m);
    end_steps({active, count}, m);
    for (size_t i = 0; i < count; ++i) {
      traces_.set_meter(static_cast<size_t>(active[i] - bands.data()),
                        static_cast<float>(active[i]->meter()));
    }
    solo(work, dry, m, c.fade_step);

    output_gain_ = write_out(work, left.data() + at, right.data() + at, m, out_target, out_coef);
  }
  write_mono(AUDIO_OUTPUT, left, right);
}

// Bands that all stay as they are for the block: their steps would move nothing but the memories,
// so the block goes through them in runs of whole steps, each run in one pipeline.
void Eq::run_steady(std::span<Band* const> bands, std::span<float> left, std::span<float> right,
                    double out_target, double out_coef) {
  constexpr size_t RUN = LONGEST_RUN;
  const size_t n = left.size();
  for (size_t at = 0; at < n; at += RUN) {
    const size_t m = std::min(RUN, n - at);
    Pair in[RUN + INPUT_SLACK], work[RUN];
    if (m > STEP) {
      to_pairs(left.data() + at, right.data() + at, in, m);
      std::fill_n(in + m, INPUT_SLACK, Pair{});
      run_in_series(*wave_, bands, in, work, m);  // settles each band at the end of each of its steps
    } else {
      wave_->forget();
      to_pairs(left.data() + at, right.data() + at, work, m);
      for (size_t k = 0; k < m; k += STEP) {
        const size_t step = std::min(STEP, m - k);
        run_in_series(bands, work + k, work + k, step);  // in place: no pipeline on runs this short
        end_steps(bands, step);
      }
    }
    output_gain_ = write_out(work, left.data() + at, right.data() + at, m, out_target, out_coef);
  }
  // Bands at rest show 0 (none is dynamic); once the tap holds that, nothing moves it until the
  // bands leave their rest.
  if (n > 0 && !steady_meters_shown_ && traces_.reading()) {
    for (const Band* band : bands)
      traces_.set_meter(static_cast<size_t>(band - bands_->data()), static_cast<float>(band->meter()));
    steady_meters_shown_ = true;
  }
}

namespace {
// One frame's step of the output gain's glide toward `target`, landing on it once within 1e-6.
double gain_step(double gain, double target, double coef) {
  return std::fabs(gain - target) < 0.000001 ? target : target + coef * (gain - target);
}
}  // namespace

// The working pair times the output gain, gliding toward `target`, into the block; answers the gain
// reached.
double Eq::write_out(const Pair* work, float* left, float* right, size_t m, double target,
                     double coef) const {
  double gain = output_gain_;
  size_t k = 0;
  for (; k < m && gain != target; ++k) {
    gain = gain_step(gain, target, coef);
    left[k] = static_cast<float>(gain * work[k][0]);
    right[k] = static_cast<float>(gain * work[k][1]);
  }
  from_pairs(work + k, gain, left + k, right + k, m - k);  // settled: one gain for the rest
  return gain;
}

// The output gain alone over m frames in place, gliding toward `target` as process does; answers
// the gain reached.
double Eq::apply_gain(float* left, float* right, size_t m, double target, double coef) {
  double gain = output_gain_;
  size_t k = 0;
  for (; k < m && gain != target; ++k) {
    gain = gain_step(gain, target, coef);
    left[k] = static_cast<float>(gain * left[k]);
    right[k] = static_cast<float>(gain * right[k]);
  }
  // Settled: one gain for the rest. A gain of 1 leaves every sample the host can hand in as it is
  // (its input is finite and normal).
  for (; k < m && gain != 1.0; ++k) {
    left[k] = static_cast<float>(gain * left[k]);
    right[k] = static_cast<float>(gain * right[k]);
  }
  return gain;
}

// The solo replaces the output with what the solo band's region of the dry input sounds like; a
// change of band fades the old one out before the new one fades in.
void Eq::solo(Pair* work, const Pair* dry, size_t m, double fade_step) {
  if (solo_target_ != solo_band_ && solo_mix_ == 0.0) {
    solo_band_ = solo_target_;
    solo_memory_[0] = solo_memory_[1] = Pair{};
  }
  if (solo_band_ == 0) return;
  const BandCfg& band = (*bands_)[solo_band_ - 1].target;
  solo_filter_ = listening_section(band.type, band.freq, band.q, sample_rate_);
  const Tick tick(solo_filter_);
  const bool mid_side = band.place.mid_side();
  const PairMask use = used_lanes(band.place);
  const Pair zero = {};
  const bool fades_in = solo_band_ == solo_target_;
  double mix = solo_mix_;
  Pair s1 = solo_memory_[0], s2 = solo_memory_[1];
  for (size_t k = 0; k < m; ++k) {
    mix = fades_in ? std::fmin(mix + fade_step, 1.0) : std::fmax(mix - fade_step, 0.0);
    const Pair x = mid_side ? to_mid_side(dry[k]) : dry[k];
    const Pair heard = tick(use ? x : zero, s1, s2);
    const Pair pq = use ? heard : zero;
    const Pair out = mid_side ? from_mid_side(pq) : pq;
    work[k] = work[k] + mix * (out - work[k]);
  }
  solo_memory_[0] = s1, solo_memory_[1] = s2;
  if (!settle(solo_memory_)) solo_memory_[0] = solo_memory_[1] = Pair{};
  solo_mix_ = mix;
}

}  // namespace plenvor::dsp::eq
