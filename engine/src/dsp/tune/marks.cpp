#include "dsp/tune/marks.h"

#include <algorithm>
#include <cmath>

#include "dsp/tune/dot.h"
#include "dsp/tune/peak.h"

namespace plenvor::dsp::tune {
namespace {

constexpr float STRONG = 0.7f;        // a mark found with less counts as weak
constexpr float WALK_BACK = 0.6f;     // seeding walks back over cycles more similar than this
constexpr float JUMP_OCTAVES = 0.3f;  // a detector period this far off may re-seed the list
constexpr uint8_t WEAK_MARKS = 3, JUMP_REPORTS = 4;
constexpr int64_t MAX_POINTS = 128;
// 2 w + 1 candidates: 1327 for the longest period the detector reports at 384 kHz.
constexpr int64_t MAX_CANDIDATES = 1664;
constexpr int64_t MAX_SPAN = 1200;
static_assert(MAX_POINTS + MAX_CANDIDATES + (MAX_CANDIDATES + MAX_SPAN + 16) <=
              int64_t(MarkTracker::SCRATCH));
constexpr uint32_t MAX_WALK = 24;

int64_t nearest(double v) { return int64_t(std::llround(v)); }

}  // namespace

void MarkTracker::clear() {
  count = 0;
  low_confidence = jumps = 0;
  predicted = 100.0f;
  tracking = false;
}

void MarkTracker::append(double position, float period) {
  positions[count % MARKS] = position;
  periods[count % MARKS] = period;
  ++count;
}

uint64_t MarkTracker::search_after(double mark) const {
  const int64_t at = nearest(mark) + nearest(predicted) + int64_t(std::ceil(0.08f * predicted)) + 3;
  return uint64_t(std::max<int64_t>(at, 0));
}

void MarkTracker::step(const Detector& detector, bool analysed, RingView mono, uint64_t t, uint32_t latency) {
  if (analysed) {
    if (!detector.locked) {
      tracking = false;
    } else {
      const float p = detector.period * float(detector.decim);
      if (!tracking) {
        seed(p, mono, t, latency);
      } else if (std::fabs(std::log2(last_period / p)) > JUMP_OCTAVES) {
        if (++jumps >= JUMP_REPORTS) seed(p, mono, t, latency);
      } else {
        jumps = 0;
      }
    }
  }
  if (!tracking || t < next_search) return;
  const auto found = period_at(nearest(last_mark), +1, predicted, mono, t);
  if (!found) {
    next_search = t + 1;
    return;
  }
  float step = predicted;
  if (found->value >= STRONG) {
    low_confidence = 0;
    step = found->offset;
  } else if (++low_confidence >= WEAK_MARKS) {
    tracking = false;
    return;
  }
  slope = 0.5f * slope + 0.5f * (step - last_period);
  last_period = step;
  last_mark += step;
  append(last_mark, step);
  predicted = std::max(step + std::clamp(0.5f * slope, -0.03f * step, 0.03f * step), 8.0f);
  next_search = search_after(last_mark);
}

void MarkTracker::seed(float period, RingView mono, uint64_t t, uint32_t latency) {
  const int64_t now = int64_t(t);
  int64_t anchor = now - nearest(period);
  for (int64_t p = anchor + 1; p <= now; ++p)
    if (mono.at(p) > mono.at(anchor)) anchor = p;

  count = 0;
  if (latency == 0) {
    append(double(anchor), period);
  } else {
    // Walk back over the look-ahead, cycle by cycle, while the cycles stay alike.
    const uint32_t walk = std::min(uint32_t(std::ceil(float(latency) / period)) + 2, MAX_WALK);
    std::array<PeriodFound, MAX_WALK> back{};
    uint32_t steps = 0;
    double position = double(anchor);
    for (; steps < walk; ++steps) {
      const auto found = period_at(nearest(position), -1, period, mono, t);
      if (!found || found->value <= WALK_BACK) break;
      back[steps] = *found;
      position -= found->offset;
    }
    // Oldest first: the earliest position reached takes the period of the mark after it.
    append(position, steps > 0 ? back[steps - 1].offset : period);
    for (uint32_t k = steps; k-- > 0;) {
      position += back[k].offset;
      append(k == 0 ? double(anchor) : position, back[k].offset);
    }
  }
  last_mark = double(anchor);
  tracking = true;
  last_period = period;
  slope = 0.0f;
  low_confidence = jumps = 0;
  predicted = std::max(period, 8.0f);
  next_search = search_after(last_mark);
}

std::optional<PeriodFound> MarkTracker::period_at(int64_t position, int direction, float period,
                                                  RingView mono, uint64_t t) {
  const int64_t span = std::clamp<int64_t>(nearest(period), 16, MAX_SPAN);
  const int64_t r = nearest(period);
  const int64_t w = int64_t(std::ceil(0.08f * period)) + 2;
  if (direction > 0 && position + r + w > int64_t(t)) return std::nullopt;

  // Up to 128 points of the cycle just before a mark, every s-th sample, compared with the same
  // points before each candidate mark. The stretch every candidate reads is copied out of the ring
  // once, split into its s phases, so each candidate's points are one contiguous run of a phase.
  const int64_t s = (span + 127) / 128;
  const int64_t points = span / s;
  const int64_t candidates = std::min<int64_t>(2 * w + 1, MAX_CANDIDATES);
  const int64_t nearest_mark = position + direction * (r - w);
  const int64_t farthest_mark = position + direction * (r - w + candidates - 1);
  const int64_t first = std::min(nearest_mark, farthest_mark) - 1 - (points - 1) * s;  // oldest sample
  const int64_t length = std::max(nearest_mark, farthest_mark) - first;
  const int64_t per_phase = (length + s - 1) / s;

  float* ref = scratch.data();
  float* sims = ref + MAX_POINTS;
  float* phases = sims + MAX_CANDIDATES;
  for (int64_t q = 0; q < s; ++q)
    for (int64_t i = 0; q + i * s < length; ++i) phases[q * per_phase + i] = mono.at(first + q + i * s);
  // The points before a mark m, oldest first: the samples m - 1 - (points - 1) s ... m - 1.
  const auto run_before = [&](int64_t m) {
    const int64_t offset = m - 1 - (points - 1) * s - first;
    return phases + (offset % s) * per_phase + offset / s;
  };
  for (int64_t j = 0; j < points; ++j) ref[j] = mono.at(position - 1 - (points - 1 - j) * s);
  const double c = dot(ref, ref, size_t(points));
  // Candidates s apart read neighbouring runs of one phase (the next run going forward, the one
  // before going back): their products with the reference are one run of lagged sums, and each
  // run's energy is the last one's with a sample swapped.
  float cross[MAX_CANDIDATES];
  for (int64_t k0 = 0; k0 < std::min(s, candidates); ++k0) {
    const int64_t count = (candidates - k0 + s - 1) / s;
    const float* seg = run_before(position + direction * (r - w + k0));
    if (direction > 0) {
      lagged_dots(ref, seg + count - 1, size_t(points), size_t(count), cross);
      std::reverse(cross, cross + count);
    } else {
      lagged_dots(ref, seg, size_t(points), size_t(count), cross);
    }
    double energy = dot(seg, seg, size_t(points));
    for (int64_t t = 0; t < count; ++t) {
      sims[k0 + t * s] = float(2.0 * double(cross[t]) / (c + energy + 1e-12));
      if (t + 1 == count) break;
      const float *now = seg + direction * t, *next = seg + direction * (t + 1);
      const double in = direction > 0 ? now[points] : next[0], out = direction > 0 ? now[0] : now[points - 1];
      energy = std::max(energy + in * in - out * out, 0.0);
    }
  }
  int64_t best = 0;
  for (int64_t k = 1; k < candidates; ++k)
    if (sims[k] > sims[best]) best = k;
  float refinement = 0.0f;
  if (best > 0 && best + 1 < candidates)
    refinement = fit_peak(sims[best - 1], sims[best], sims[best + 1]).offset;
  return PeriodFound{float(r - w) + float(best) + refinement, sims[best]};
}

MarkAt MarkTracker::lookup(double q) const {
  if (count == 0) return {q, predicted};
  if (q >= last_mark) {
    const double k = std::min(std::floor((q - last_mark) / predicted), 12.0);
    if (k >= 1.0) return {last_mark + k * predicted, predicted};
    return {last_mark, last_period};
  }
  const uint64_t stored = std::min<uint64_t>(count, MARKS);
  for (uint64_t i = 1; i < stored; ++i) {
    const uint64_t at = (count - 1 - i) % MARKS;
    if (positions[at] <= q) return {positions[at], periods[at]};
  }
  const uint64_t oldest = (count - stored) % MARKS;
  const double o = positions[oldest];
  const double po = std::max(periods[oldest], 8.0f);
  return {o - std::ceil((o - q) / po) * po, float(po)};
}

}  // namespace plenvor::dsp::tune
