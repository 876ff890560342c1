#include "tempo/tempo_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plenvor::tempo {
namespace {

// Positions closer than this are one position; tempos closer than this make no ramp.
constexpr double SAME = 1e-9;
// Lets a time that lies on a tick, up to rounding, produce that tick.
constexpr double TICK_SLACK = 1e-7;

double clean_bpm(double bpm) {
  if (!std::isfinite(bpm)) return 120.0;
  return std::clamp(bpm, 20.0, 999.0);
}

uint32_t clean_metre(uint32_t v) { return v == 0 ? 1 : std::min(v, 64u); }

double bar_beats(const MetreSeg& m) { return m.numerator * 4.0 / m.denominator; }

bool ramps(const Seg& s) { return std::isfinite(s.length) && std::fabs(s.end_bpm - s.start_bpm) > SAME; }

// The tempo's change per beat in a ramping segment.
double slope(const Seg& s) { return (s.end_bpm - s.start_bpm) / s.length; }

// Seconds from a ramping segment's start to `beats` into it: the integral of 60 / bpm over beats.
// log1p keeps shallow ramps accurate.
double ramp_secs(const Seg& s, double beats) {
  double k = slope(s);
  return 60.0 / k * std::log1p(beats * k / s.start_bpm);
}

// Beats into a ramping segment after `secs` from its start (the inverse), at most its length.
double ramp_beats(const Seg& s, double secs) {
  double k = slope(s);
  double beats = s.start_bpm * std::expm1(secs * k / 60.0) / k;
  return std::isnan(beats) ? s.length : std::min(beats, s.length);
}

// Index of the last element whose key is at most `key`; the first when the key lies before all.
template <class T, class Key>
size_t last_at_most(const std::vector<T>& list, double key, Key key_of) {
  auto it = std::ranges::upper_bound(list, key, {}, key_of);
  return it == list.begin() ? 0 : static_cast<size_t>(it - list.begin()) - 1;
}

std::vector<TempoPoint> usable_tempo_points(std::span<const TempoPoint> tempos, double default_bpm) {
  std::vector<TempoPoint> sorted;
  for (const auto& p : tempos)
    if (std::isfinite(p.beat) && p.beat >= 0.0) sorted.push_back({p.beat + 0.0, p.bpm, p.ramp});  // -0 -> +0
  std::ranges::stable_sort(sorted, {}, &TempoPoint::beat);
  std::vector<TempoPoint> kept;
  for (const auto& p : sorted)
    if (kept.empty() || p.beat - kept.back().beat >= SAME) kept.push_back(p);
  if (kept.empty() || kept.front().beat > SAME) kept.insert(kept.begin(), {0.0, default_bpm, false});
  return kept;
}

}  // namespace

TempoMap::TempoMap(Metre metre, std::span<const TempoPoint> tempos, std::span<const SigPoint> signatures,
                   double default_bpm) {
  const std::vector<TempoPoint> points = usable_tempo_points(tempos, default_bpm);
  double sec = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    Seg s{points[i].beat, sec, clean_bpm(points[i].bpm), 0.0, std::numeric_limits<double>::infinity()};
    s.end_bpm = s.start_bpm;
    if (i + 1 < points.size()) {
      s.length = points[i + 1].beat - points[i].beat;
      if (points[i].ramp) s.end_bpm = clean_bpm(points[i + 1].bpm);
      sec += ramps(s) ? ramp_secs(s, s.length) : s.length * 60.0 / s.start_bpm;
    }
    segs_.push_back(s);
  }

  std::vector<SigPoint> sigs;
  for (const auto& p : signatures)
    if (p.bar != 0) sigs.push_back(p);
  std::ranges::stable_sort(sigs, {}, &SigPoint::bar);
  metres_.push_back({0, 0.0, clean_metre(metre.numerator), clean_metre(metre.denominator)});
  for (size_t i = 0; i < sigs.size(); ++i) {
    if (i > 0 && sigs[i].bar == sigs[i - 1].bar) continue;  // the first point of a bar counts
    const MetreSeg& last = metres_.back();
    uint32_t num = clean_metre(sigs[i].numerator);
    uint32_t den = clean_metre(sigs[i].denominator);
    if (num == last.numerator && den == last.denominator) continue;
    double beat = last.beat + bar_beats(last) * static_cast<double>(sigs[i].bar - last.bar);
    metres_.push_back({sigs[i].bar, beat, num, den});
  }
}

double TempoMap::beat_to_sec(double beat) const {
  const Seg& s = segs_[last_at_most(segs_, beat, &Seg::start_beat)];
  double d = beat - s.start_beat;
  if (ramps(s) && d > 0.0)
    return s.start_sec + std::max(d - s.length, 0.0) * 60.0 / s.end_bpm + ramp_secs(s, std::min(d, s.length));
  return s.start_sec + d * 60.0 / s.start_bpm;  // also carries the first tempo to negative beats
}

double TempoMap::sec_to_beat(double sec) const {
  const Seg& s = segs_[last_at_most(segs_, sec, &Seg::start_sec)];
  double e = sec - s.start_sec;
  if (ramps(s) && e > 0.0) return s.start_beat + ramp_beats(s, e);
  return s.start_beat + e * s.start_bpm / 60.0;
}

double TempoMap::bpm_at_sec(double sec) const {
  const Seg& s = segs_[last_at_most(segs_, sec, &Seg::start_sec)];
  if (!ramps(s)) return s.start_bpm;
  double e = sec - s.start_sec;
  double beats = e > 0.0 ? ramp_beats(s, e) : e * s.start_bpm / 60.0;
  return s.start_bpm + (s.end_bpm - s.start_bpm) * std::clamp(beats / s.length, 0.0, 1.0);
}

MeterBounds TempoMap::meter_bounds(double beat) const {
  size_t m = last_at_most(metres_, beat + SAME, &MetreSeg::beat);
  MeterBounds bounds{metres_[m].beat, std::nullopt};
  if (m + 1 < metres_.size()) bounds.next = metres_[m + 1].beat;
  return bounds;
}

Tick TempoMap::next_tick(double sec, uint32_t subdivisions) const {
  const double n = std::max(subdivisions, 1u);
  const double beat = sec_to_beat(sec);
  const size_t mi = last_at_most(metres_, beat + SAME, &MetreSeg::beat);
  const MetreSeg& m = metres_[mi];
  const double step = 4.0 / m.denominator / n;
  const double c = std::max(std::ceil((beat - m.beat) / step - TICK_SLACK), 0.0);
  const double tick_beat = m.beat + c * step;

  auto next = std::find_if(metres_.begin() + static_cast<ptrdiff_t>(mi) + 1, metres_.end(),
                           [&](const MetreSeg& later) { return later.beat > m.beat + SAME; });
  if (next != metres_.end() && tick_beat >= next->beat - SAME)
    return {0, beat_to_sec(next->beat)};  // a metre change starts a bar

  uint8_t kind = 2;
  if (std::fmod(c, std::max(m.numerator, 1u) * n) == 0.0)
    kind = 0;
  else if (std::fmod(c, n) == 0.0)
    kind = 1;
  return {kind, beat_to_sec(tick_beat)};
}

}  // namespace plenvor::tempo
