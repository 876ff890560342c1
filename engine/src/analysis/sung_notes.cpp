/*
 * Cuts a pitch track into notes and measures each one. notes_from_pitch walks the frames once,
 * growing a single open segment while the pitch stays near its recent mean; an unvoiced frame, a
 * jump or the end of the track passes it to close_segment. That drops short segments and otherwise
 * appends a note, using slow_part to separate slow drift from faster vibrato.
 */
#include "analysis/sung_notes.h"

#include <algorithm>
#include <cmath>

namespace plenvor::analysis {
namespace {

constexpr double SPLIT_SEMITONES = 0.8;
constexpr size_t RECENT = 12;  // values in the running mean a new frame is compared with

struct Segment {
  size_t start = 0;
  std::vector<float> values;  // fractional MIDI notes
};

void close_segment(const Segment& seg, size_t min_len, size_t radius, size_t hop,
                   std::vector<SungNote>& out) {
  const size_t len = seg.values.size();
  if (len < min_len) return;
  // Drops a sixth of the frames at each end, at most 8, so that the note's edges don't sway pitch
  // and drift. 30 frames lose 5 a side and leave 20; since min_len is at least 3, the core is
  // never empty.
  const size_t trim = std::min<size_t>(len / 6, 8);
  std::vector<float> core(seg.values.begin() + static_cast<std::ptrdiff_t>(trim),
                          seg.values.end() - static_cast<std::ptrdiff_t>(trim));
  std::sort(core.begin(), core.end());

  SungNote n;
  n.pitch = core[core.size() / 2];
  n.note = static_cast<int32_t>(std::lround(n.pitch));
  n.cents = (n.pitch - static_cast<float>(n.note)) * 100.0f;

  // Smoothed over the whole segment, because vibrato below needs a slow value for every frame;
  // only drift is limited to the core.
  const std::vector<float> slow = slow_part(seg.values, radius);
  const auto [lo, hi] = std::minmax_element(slow.begin() + static_cast<std::ptrdiff_t>(trim),
                                            slow.end() - static_cast<std::ptrdiff_t>(trim));
  n.drift = std::max(0.0f, *hi - *lo) * 100.0f;
  double squares = 0.0;
  for (size_t j = 0; j < len; ++j) {
    const double dev = static_cast<double>(seg.values[j]) - slow[j];
    squares += dev * dev;
  }
  n.vibrato = static_cast<float>(std::sqrt(squares / static_cast<double>(len)) * 100.0);

  n.start_frame = seg.start;
  n.end_frame = seg.start + len;
  n.start_sample = hop * n.start_frame;
  n.end_sample = hop * n.end_frame;
  out.push_back(n);
}

// Needs at least one value, or it divides by zero; a segment is opened with its first value
// already in it.
double recent_mean(const std::vector<float>& values) {
  const size_t count = std::min(values.size(), RECENT);
  double sum = 0.0;
  for (size_t j = values.size() - count; j < values.size(); ++j) sum += values[j];
  return sum / static_cast<double>(count);
}

}  // namespace

// Prefix sums make each mean two lookups, whatever the radius. Windows shrink at the ends: with 5
// values and r = 2, index 0 averages the first three.
std::vector<float> slow_part(std::span<const float> values, size_t r) {
  std::vector<double> prefix(values.size() + 1, 0.0);
  for (size_t i = 0; i < values.size(); ++i) prefix[i + 1] = prefix[i] + values[i];
  std::vector<float> out(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t lo = i > r ? i - r : 0;
    const size_t hi = std::min(values.size() - 1, i + r) + 1;
    out[i] = static_cast<float>((prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo));
  }
  return out;
}

std::vector<SungNote> notes_from_pitch(const PitchTrack& track, float sample_rate) {
  std::vector<SungNote> out;
  const size_t hop = std::max<size_t>(track.hop, 1);
  const double sr = std::isfinite(sample_rate) ? std::max(0.0, static_cast<double>(sample_rate)) : 0.0;
  // At 44100 Hz with hop 256, min_len is 3087 / 256 = 12 frames and radius is 31 / 2 = 15. A rate
  // that is not finite or is negative counts as 0, leaving min_len 3 and radius 0.
  const size_t min_len = std::max<size_t>(3, static_cast<size_t>(std::floor(sr * 0.07)) / hop);
  const size_t radius = (static_cast<size_t>(std::floor(sr * 0.18)) / hop) / 2;

  Segment open;
  bool is_open = false;
  for (size_t f = 0; f < track.hz.size(); ++f) {
    const float hz = track.hz[f];
    if (!(hz > 0.0f) || !std::isfinite(hz)) {
      if (is_open) close_segment(open, min_len, radius, hop, out);
      is_open = false;
      continue;
    }
    const auto m = static_cast<float>(12.0 * std::log2(static_cast<double>(hz) / 440.0) + 69.0);
    // Comparing with the recent mean lets a slow glide remain one note: after a mean of 60.0, 60.7
    // joins and 60.9 starts a new segment.
    if (is_open && std::abs(m - recent_mean(open.values)) < SPLIT_SEMITONES) {
      open.values.push_back(m);
      continue;
    }
    if (is_open) close_segment(open, min_len, radius, hop, out);
    open.start = f;
    open.values.assign(1, m);
    is_open = true;
  }
  if (is_open) close_segment(open, min_len, radius, hop, out);
  return out;
}

}  // namespace plenvor::analysis
