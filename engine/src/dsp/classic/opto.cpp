#include "dsp/classic/opto.h"

#include <algorithm>
#include <cfloat>

#include "dsp/classic/opto_params.h"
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

// The cells kept ahead of the release stages: two runs' worth.
constexpr size_t CELLS_AHEAD = 2 * Opto::RUN;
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
  release_memory_ = -1.0f;  // the next block makes the slow stage's coefficient for this rate
  dc_pole_ = dc_pole(5.0f, sample_rate);
  for (DcBlocker& d : dc_) d.reset();
  traces_.prepare(sample_rate);
  initialised_ = false;
}

void Opto::apply_values() {
  const auto& v = values_;
  threshold_.target = 6.0f - 52.0f * std::clamp(v[OPTO_PEAK_REDUCTION], 0.0f, 1.0f);
  makeup_.target = db_to_linear(v[OPTO_GAIN]);
  mix_.target = std::clamp(v[OPTO_MIX], 0.0f, 1.0f);
  warmth_.target = std::clamp(v[OPTO_WARMTH], 0.0f, 1.0f);
  limit_.target = v.on(OPTO_LIMIT) ? 1.0f : 0.0f;
  if (!initialised_) {
    for (Smoother* s : {&threshold_, &makeup_, &mix_, &warmth_, &limit_}) s->jump();
    initialised_ = true;
  }
  glides_steady_ = false;
}

// The glides' values over the next m frames, zeros after them up to whole lanes. Settled glides
// fill every place once and are then left as they are until a value moves again.
void Opto::fill_glides(size_t m, size_t lanes) {
  if (glides_steady_) return;  // nothing has moved since: set_params clears it
  Glides& g = glides_;
  const bool settled = fill_glide_run(
      {{&threshold_, g.threshold}, {&makeup_, g.makeup}, {&mix_, g.mix}, {&warmth_, g.warmth}, {&limit_, g.limit}},
      m, RUN);
  const size_t count = settled ? RUN : m;
  for (size_t k = 0; k < count; ++k) g.limit[k] = std::clamp(g.limit[k], 0.0f, 1.0f);
  for (size_t k = count; k < lanes; ++k) g.threshold[k] = g.makeup[k] = g.warmth[k] = g.limit[k] = 0.0f;
  for (size_t k = 0; k < std::max(count, lanes); k += 4) {
    const Lanes lambda = load_lanes(g.limit + k);
    store_lanes(g.slope + k, 0.667f + 0.25f * lambda);
    store_lanes(g.knee + k, 12.0f - 7.0f * lambda);
    const Lanes drive = 0.05f + 0.9f * load_lanes(g.warmth + k);
    store_lanes(g.drive + k, drive);
    store_lanes(g.scale + k, (0.5f / drive) * UNIT_SLOPE);
  }
  glides_steady_ = settled;
}

void Opto::process(std::span<float> left, std::span<float> right, const ProcessCtx&) {
  const size_t n = left.size();
  // The slow stage's release follows the memory; an unchanged memory keeps its coefficient.
  if (memory_ != release_memory_) {
    release_memory_ = memory_;
    slow_release_ = time_coef(slow_release_s(memory_), sample_rate_);
  }
  const float slow_release = slow_release_;
  const bool reading = traces_.reading();
  // The cell runs one run ahead of the release stages: its steps for the next run interleave with
  // theirs for this one, so that the two recursions' dependent chains overlap. `ahead` holds the
  // cell of frame f at f % CELLS_AHEAD for the frames [at, cell_done), at most two runs.
  float ahead[CELLS_AHEAD];
  size_t cell_done = 0;
  float cell = cell_;
  const AffineFollow cell_follow(cell_attack_, cell_release_);
  const auto step_cell = [&](size_t frame) {
    const float peak = peak_of(left[frame], right[frame]);
    // A non-finite sample does not reach the cell, so it cannot hold the reduction.
    const float p = peak <= FLT_MAX ? peak : 0.0f;
    cell = cell_follow.step_quick_rise(cell, p);
    if (!(cell >= 1e-9f)) cell = 0.0f;
    ahead[frame % CELLS_AHEAD] = cell;
  };
  // Every rise here is quicker than its fall (0.5 ms against 15 ms, 10 ms against 60 ms, 0.8 s
  // against at least 1 s), and time_coef grows with the time.
  float fast = fast_, slow = slow_, memory = memory_;
  const AffineFollow fast_follow(fast_attack_, fast_release_), slow_follow(slow_attack_, slow_release);
  const float memory_keep = 1.0f - memory_rise_;
  // The memory's step for each frame, chosen in the vector pass: while the cell works (reduction
  // above 1 dB) it rises toward the wear and never falls, max(rise m + keep wear, m); else it falls,
  // fall m, and below 0.000001 it becomes 0. Both are max(scale m + offset, hold m), so the frame's
  // choice is a matter of its coefficients, not a branch that flips with the programme.
  float mem_scale[RUN], mem_offset[RUN], mem_hold[RUN], mem_floor[RUN];
  const auto step_release = [&](float t, size_t k) {
    fast = fast_follow.step_quick_rise(fast, t);
    if (fast < 0.000001f) fast = 0.0f;
    slow = slow_follow.step_quick_rise(slow, t);
    if (slow < 0.000001f) slow = 0.0f;
    memory = std::max(mem_scale[k] * memory + mem_offset[k], mem_hold[k] * memory);
    if (memory < mem_floor[k]) memory = 0.0f;
    return std::max(fast, 0.5f * slow);
  };
  // Runs of frames in passes: the glides; the cell (a recursion) where it has not run ahead; the
  // static curve four frames at a time; the two release stages and the memory (recursions) beside
  // the cell's next run; the gains and the tube stage four at a time; the DC blockers and the mix.
  for (size_t at = 0; at < n;) {
    // Runs never cross a trace period, so each run reaches the traces as one summary.
    const size_t m = std::min({size_t{RUN}, n - at, size_t{traces_.period_left(TRACE_INPUT)}});
    const size_t lanes = whole_lanes(m);
    float* io_l = left.data() + at;
    float* io_r = right.data() + at;
    const float* threshold = glides_.threshold;
    const float* makeup = glides_.makeup;
    const float* mix = glides_.mix;
    const float* slope = glides_.slope;
    const float* knee = glides_.knee;
    const float* drive = glides_.drive;
    const float* scale = glides_.scale;
    float reductions[RUN], wet_l[RUN], wet_r[RUN];
    fill_glides(m, lanes);
    // The places after the run up to whole lanes hold zeros.
    for (size_t k = m; k < lanes; ++k) reductions[k] = wet_l[k] = wet_r[k] = 0.0f;
    float input_peak = 0.0f;
    if (reading) {
      float peaks[RUN];
      for (size_t k = 0; k < m; ++k) peaks[k] = peak_of(io_l[k], io_r[k]);
      input_peak = largest_of({peaks, m});
    }

    while (cell_done < at + m) step_cell(cell_done++);

    // The cell's level in dB: linear_to_db over the run, its logarithms in one call. The cells
    // were just stored one by one, so they are read one by one (zeros after the run).
    const auto cell_at = [&](size_t k) { return k < m ? ahead[(at + k) % CELLS_AHEAD] : 0.0f; };
    float levels[RUN], targets[RUN];
    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes cell_k = lanes_of(cell_at(k), cell_at(k + 1), cell_at(k + 2), cell_at(k + 3));
      store_lanes(levels + k, cell_k > 1e-9f ? cell_k : splat(1e-9f));
    }
    log2_run({levels, lanes});
    for (size_t k = 0; k < lanes; k += 4) {
      const Lanes over = 6.0205999f * load_lanes(levels + k) - load_lanes(threshold + k);
      const Lanes target = soft_knee_db(over, load_lanes(slope + k), load_lanes(knee + k));
      store_lanes(targets + k, target);
      const Lanes worn = target / 12.0f, zero = {};
      const LaneMask working = target > 1.0f;
      store_lanes(mem_scale + k, working ? splat(memory_rise_) : splat(memory_fall_));
      store_lanes(mem_offset + k, working ? memory_keep * (1.0f < worn ? splat(1.0f) : worn) : zero);
      store_lanes(mem_hold + k, working ? splat(1.0f) : splat(memory_fall_));
      store_lanes(mem_floor + k, working ? zero : splat(0.000001f));
    }

    // The release stages over this run, the cell over as much of the next (at most as many frames).
    const size_t ahead_end = std::min(n, at + 2 * m);
    const size_t beside = ahead_end > cell_done ? ahead_end - cell_done : 0;
    size_t k = 0;
    for (; k < beside; ++k) {
      reductions[k] = step_release(targets[k], k);
      step_cell(cell_done + k);
    }
    cell_done += beside;
    for (; k < m; ++k) reductions[k] = step_release(targets[k], k);
    reduction_ = reductions[m - 1];

    // The tube curve's arguments, left at [0, lanes) and right at [lanes, 2 lanes), then all their
    // tanh values in one call. The input is read in place unless the run ends within a vector.
    const float *dry_l, *dry_r;
    dry_input(io_l, io_r, wet_l, wet_r, m, lanes, dry_l, dry_r);
    alignas(16) float curve[2 * RUN];
    float gains[RUN];  // db_to_linear(-reduction), its powers of ten in one call
    // The reductions were stored one by one, and are read so.
    for (size_t j = 0; j < lanes; j += 4) store_lanes(gains + j, -gather_lanes(reductions + j) / 20.0f);
    exp10_run({gains, lanes});
    for (size_t j = 0; j < lanes; j += 4) {
      const Lanes g = load_lanes(makeup + j) * load_lanes(gains + j);
      const Lanes twice_drive = 2.0f * load_lanes(drive + j);
      store_lanes(curve + j, TUBE_BIAS + twice_drive * (load_lanes(dry_l + j) * g));
      store_lanes(curve + lanes + j, TUBE_BIAS + twice_drive * (load_lanes(dry_r + j) * g));
    }
    tanh_run({curve, 2 * lanes});
    for (size_t j = 0; j < lanes; j += 4) {
      const Lanes s = load_lanes(scale + j);
      store_lanes(wet_l + j, (load_lanes(curve + j) - TANH_BIAS) * s);
      store_lanes(wet_r + j, (load_lanes(curve + lanes + j) - TANH_BIAS) * s);
    }

    dc_run_pair(dc_[0], dc_[1], wet_l, wet_r, m, dc_pole_);
    float output_peaks[RUN];
    mix_wet(wet_l, wet_r, nullptr, mix, io_l, io_r, reading ? output_peaks : nullptr, m);

    if (reading) {
      const auto frames = static_cast<uint32_t>(m);
      traces_.push_summary(TRACE_INPUT, frames, input_peak);
      traces_.push_summary(TRACE_OUTPUT, frames, largest_of({output_peaks, m}));
      traces_.push_summary(TRACE_REDUCTION, frames, largest_of({reductions, m}));
    }
    at += m;
  }
  cell_ = cell;
  fast_ = fast;
  slow_ = slow;
  memory_ = memory;
  if (reading) {
    traces_.set_meter(METER_REDUCTION, reduction_);
    traces_.set_meter(METER_MEMORY, memory_);
    traces_.set_meter(METER_SLOW_RELEASE, slow_release_s(memory_));
    traces_.set_meter(METER_SLOW_HOLD, 0.5f * slow_);
  }
}

void Opto::reset() {
  for (DcBlocker& d : dc_) d.reset();
  cell_ = fast_ = slow_ = memory_ = reduction_ = 0.0f;
}

}  // namespace plenvor::dsp::classic
