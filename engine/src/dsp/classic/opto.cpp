#include "dsp/classic/opto.h"

#include <algorithm>
#include <cfloat>

#include "dsp/classic/opto_params.h"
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
constexpr float TUBE_BIAS = 0.3f;
constexpr float TANH_BIAS = 0.29131261f;  // tanh(0.3)
constexpr float UNIT_SLOPE = 1.0927327f;  // 1 / (1 - tanh(0.3)^2): unit slope at 0

}  // namespace

float slow_release_s(float memory) { return 1.0f + 4.0f * std::clamp(memory, 0.0f, 1.0f); }

Opto::Opto() : dc_pole_(dc_pole(5.0f, 48000.0f)) { set_params({}); }

void Opto::prepare(float sample_rate, uint32_t) {
  sample_rate_ = sample_rate;
  for (Smoother* s : {&threshold_, &makeup_, &mix_, &warmth_, &limit_}) s->set_time(0.025f, sample_rate);
  cell_attack_ = time_coef(0.0005f, sample_rate);
  cell_release_ = time_coef(0.015f, sample_rate);
  fast_attack_ = time_coef(0.010f, sample_rate);
  fast_release_ = time_coef(0.060f, sample_rate);
  slow_attack_ = time_coef(0.8f, sample_rate);
  memory_rise_ = time_coef(3.0000002f, sample_rate);
  memory_fall_ = time_coef(8.0f, sample_rate);
  dc_pole_ = dc_pole(5.0f, sample_rate);
  for (DcBlocker& d : dc_) d.reset();
  traces_.prepare(sample_rate);
  initialised_ = false;
}

void Opto::set_params(const ParamMap& params) {
  const ParamValues v(params, OPTO_PARAMS);
  threshold_.target = 6.0f - 52.0f * std::clamp(v[OPTO_PEAK_REDUCTION], 0.0f, 1.0f);
  makeup_.target = db_to_linear(v[OPTO_GAIN]);
  mix_.target = std::clamp(v[OPTO_MIX], 0.0f, 1.0f);
  warmth_.target = std::clamp(v[OPTO_WARMTH], 0.0f, 1.0f);
  limit_.target = v.on(OPTO_LIMIT) ? 1.0f : 0.0f;
  if (!initialised_) {
    for (Smoother* s : {&threshold_, &makeup_, &mix_, &warmth_, &limit_}) s->jump();
    initialised_ = true;
  }
}

void Opto::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  const size_t n = left.size();
  const float slow_release = time_coef(slow_release_s(memory_), sample_rate_);
  // Runs of frames in passes: the glides and input peaks; the cell (a recursion); the static
  // curve four frames at a time; the two release stages and the memory (recursions); the gains
  // and the tube stage four at a time; the DC blockers and the mix.
  for (size_t at = 0; at < n; at += RUN) {
    const size_t m = std::min(RUN, n - at), lanes = whole_lanes(m);
    float* io_l = left.data() + at;
    float* io_r = right.data() + at;
    float threshold[RUN], makeup[RUN] = {}, mix[RUN], warmth[RUN] = {}, limit[RUN] = {};
    float peaks[RUN], cells[RUN] = {}, targets[RUN], reductions[RUN] = {}, wet_l[RUN] = {}, wet_r[RUN] = {};
    float output_peaks[RUN];
    threshold_.run(threshold, m);
    makeup_.run(makeup, m);
    mix_.run(mix, m);
    warmth_.run(warmth, m);
    limit_.run(limit, m);
    for (size_t k = m; k < lanes; ++k) threshold[k] = 0.0f;
    for (size_t k = 0; k < m; ++k) {
      limit[k] = std::clamp(limit[k], 0.0f, 1.0f);
      peaks[k] = peak_of(io_l[k], io_r[k]);
    }
    std::copy_n(io_l, m, wet_l);
    std::copy_n(io_r, m, wet_r);

    float cell = cell_;
    for (size_t k = 0; k < m; ++k) {
      // A non-finite sample does not reach the cell, so it cannot hold the reduction.
      const float p = peaks[k] <= FLT_MAX ? peaks[k] : 0.0f;
      cell = follow(cell, p, cell_attack_, cell_release_);
      if (!(cell >= 1e-9f)) cell = 0.0f;
      cells[k] = cell;
    }
    cell_ = cell;

    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes lambda = load_lanes(limit + k);
      const Lanes over = linear_to_db(load_lanes(cells + k)) - load_lanes(threshold + k);
      store_lanes(targets + k, soft_knee_db(over, 0.667f + 0.25f * lambda, 12.0f - 7.0f * lambda));
    }

    float fast = fast_, slow = slow_, memory = memory_;
    for (size_t k = 0; k < m; ++k) {
      const float t = targets[k];
      fast = follow(fast, t, fast_attack_, fast_release_);
      if (fast < 0.000001f) fast = 0.0f;
      slow = follow(slow, t, slow_attack_, slow_release);
      if (slow < 0.000001f) slow = 0.0f;
      if (t > 1.0f) {
        const float worn = std::min(t / 12.0f, 1.0f);
        if (worn > memory) memory = worn + memory_rise_ * (memory - worn);
      } else {
        memory *= memory_fall_;
        if (memory < 0.000001f) memory = 0.0f;
      }
      reductions[k] = std::max(fast, 0.5f * slow);
    }
    fast_ = fast;
    slow_ = slow;
    memory_ = memory;
    reduction_ = reductions[m - 1];

    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes g = load_lanes(makeup + k) * db_to_linear(-load_lanes(reductions + k));
      const Lanes drive = 0.05f + 0.9f * load_lanes(warmth + k);
      const Lanes scale = (0.5f / drive) * UNIT_SLOPE;
      store_lanes(wet_l + k,
                  (tanh_lanes(TUBE_BIAS + 2.0f * drive * (load_lanes(wet_l + k) * g)) - TANH_BIAS) * scale);
      store_lanes(wet_r + k,
                  (tanh_lanes(TUBE_BIAS + 2.0f * drive * (load_lanes(wet_r + k) * g)) - TANH_BIAS) * scale);
    }

    dc_[0].run(wet_l, m, dc_pole_);
    dc_[1].run(wet_r, m, dc_pole_);
    mix_wet(wet_l, wet_r, nullptr, mix, io_l, io_r, output_peaks, m);

    traces_.push_block(TRACE_INPUT, {peaks, m});
    traces_.push_block(TRACE_OUTPUT, {output_peaks, m});
    traces_.push_block(TRACE_REDUCTION, {reductions, m});
  }
  traces_.set_meter(METER_REDUCTION, reduction_);
  traces_.set_meter(METER_MEMORY, memory_);
  traces_.set_meter(METER_SLOW_RELEASE, slow_release_s(memory_));
  traces_.set_meter(METER_SLOW_HOLD, 0.5f * slow_);
}

void Opto::reset() {
  for (DcBlocker& d : dc_) d.reset();
  cell_ = fast_ = slow_ = memory_ = reduction_ = 0.0f;
}

}  // namespace plenvor::dsp::classic
