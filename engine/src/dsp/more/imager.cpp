/*
 * Turns each stereo frame into mid and side, optionally high-passes the side, scales it by the
 * width and folds both back to left and right under the output gain. Settings arrive through
 * apply_values, which sets glide targets and designs the filters; process then works in runs of at
 * most CHUNK frames. Averages and peaks are taken from the finished run only while a reader is
 * there, and become meters once per block.
 */
#include "dsp/more/imager.h"

#include <algorithm>
#include <cmath>

#include "dsp/envelope.h"
#include "dsp/level.h"
#include "dsp/more/imager_params.h"

namespace plenvor::dsp::more {

Imager::Imager() : keep_(time_coef(0.15f, sample_rate_)) { set_params({}); }

void Imager::apply_values() {
  const auto& v = values_;
  width_.set(v[IMAGER_WIDTH]);
  const float m = v[IMAGER_MONO_BELOW];
  // Below 20 Hz the side skips the filters, which are still designed, at the 20 Hz floor: 0 means
  // off, 120 cuts the side below 120 Hz.
  mono_ = m >= 20.0f;
  // Two equal second-order sections in series make the fourth-order slope, 6 dB down at the
  // cutoff.
  for (Biquad& f : side_filters_)
    f.set(FilterKind::HighPass, sample_rate_, m > 20.0f ? m : 20.0f, 0.707f, 0.0f);
  output_gain_.set(db_to_linear(v[IMAGER_OUTPUT]));
}

void Imager::prepare(float sample_rate, uint32_t /*max_block*/) {
  sample_rate_ = sample_rate;
  keep_ = time_coef(0.15f, sample_rate);
  width_.prepare(sample_rate);
  output_gain_.prepare(sample_rate);
  traces_.prepare(sample_rate);
}

void Imager::reset() {
  for (Biquad& f : side_filters_) f.reset();
  std::fill(std::begin(averages_), std::end(averages_), 0.0f);
  width_.settle();
  output_gain_.settle();
}

void Imager::process(std::span<float> left, std::span<float> right, const ProcessCtx& /*ctx*/) {
  const float keep = keep_;
  // The averages and peaks serve the meters only: kept while a reader holds the tap.
  const bool shown = traces_.reading();
  // Averages stand still while nobody reads, so a new reading starts from 0 instead of stale
  // values.
  if (traces_.began()) std::fill(std::begin(averages_), std::end(averages_), 0.0f);
  float peak_left = 0.0f, peak_right = 0.0f;
  for (size_t at = 0; at < left.size(); at += CHUNK) {
    const size_t frames = std::min(CHUNK, left.size() - at);
    float* l = left.data() + at;
    float* r = right.data() + at;
    float side[CHUNK], mid[CHUNK], width[CHUNK], gain[CHUNK], values[AVERAGES][CHUNK], scratch[CHUNK];
    for (size_t k = 0; k < frames; ++k) {
      // The halves make mid + side the left input and mid - side the right. Left 0.8 and right 0.2
      // give side 0.3 and mid 0.5; width 2 then yields 1.1 and -0.1, width 0 yields 0.5 on both.
      side[k] = (l[k] - r[k]) * 0.5f;
      mid[k] = (l[k] + r[k]) * 0.5f;
    }
    if (mono_) {
      for (Biquad& f : side_filters_) {
        for (size_t k = 0; k < frames; ++k) side[k] = f.tick(side[k]);
        f.recover();
      }
    }
    // Both glides advance for each run, shown or not, so metering cannot alter the sound.
    width_.fill(width, frames);
    output_gain_.fill(gain, frames);
    for (size_t k = 0; k < frames; ++k) {
      const float m = mid[k], o = width[k] * side[k];
      l[k] = (m + o) * gain[k];
      r[k] = (m - o) * gain[k];
    }
    if (!shown) continue;
    for (size_t k = 0; k < frames; ++k) {
      // Mid and widened side are taken before the output gain, which would cancel in their ratio
      // anyway.
      const float m = mid[k], o = width[k] * side[k];
      values[LR][k] = l[k] * r[k];
      values[LL][k] = l[k] * l[k];
      values[RR][k] = r[k] * r[k];
      values[MM][k] = m * m;
      values[OO][k] = o * o;
    }
    for (size_t a = 0; a < AVERAGES; ++a)
      averages_[a] = recovered(smooth_run(averages_[a], values[a], scratch, frames, keep));
    for (size_t k = 0; k < frames; ++k) {
      const float pl = std::fabs(l[k]), pr = std::fabs(r[k]);
      peak_left = pl > peak_left ? pl : peak_left;
      peak_right = pr > peak_right ? pr : peak_right;
    }
    traces_.push_audio_block(RING_LEFT, {l, frames});
    traces_.push_audio_block(RING_RIGHT, {r, frames});
  }
  if (!shown) return;
  const float power = std::sqrt(averages_[LL] * averages_[RR]);
  // Near silence reads 0 instead of dividing by almost nothing; identical outputs read 1.
  const float correlation = power > 1e-12f ? std::clamp(averages_[LR] / power, -1.0f, 1.0f) : 0.0f;
  const float mm = averages_[MM], oo = averages_[OO];
  traces_.set_meter(METER_CORRELATION, correlation);
  traces_.set_meter(METER_SIDE_TO_MID,
                    mm > 1e-12f ? 10.0f * std::log10((oo > 1e-12f ? oo : 1e-12f) / mm) : -120.0f);
  traces_.set_meter(METER_PEAK_LEFT, peak_left);
  traces_.set_meter(METER_PEAK_RIGHT, peak_right);
}

}  // namespace plenvor::dsp::more
