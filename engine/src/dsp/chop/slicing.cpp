/*
 * Turns a recording into a list of slices, each with a start and end in seconds and a pitch where
 * one is clear. slice_audio tracks the pitch once, then takes candidate ranges from sung notes,
 * from onsets or from an even tempo grid. Ranges too short or too quiet are dropped before the
 * loudest are kept, so they never use up the requested count. Ranges stay half-open sample pairs
 * in time order until the last loop, which moves each start to a zero crossing and converts to
 * seconds.
 */
#include "dsp/chop/slicing.h"

#include <algorithm>
#include <cmath>

#include "analysis/onsets.h"
#include "analysis/rate.h"
#include "analysis/sung_notes.h"

namespace plenvor::dsp::chop {
namespace {

// The energy ratio of 1 dB: how much louder the moment after a cut must be than the one before.
constexpr double RISE = 1.2589254117941673;

// A length in samples: the 32-bit product of the rate and `seconds`, truncated.
size_t span_of(float sr, float seconds) {
  const float n = sr * seconds;
  // A negative or NaN product fails the comparison and becomes 0, so it never reaches the cast.
  return n > 0.0f ? static_cast<size_t>(n) : 0;
}

float peak_of(std::span<const float> samples) {
  // The small floor keeps the thresholds taken from the peak above zero for a silent recording.
  float peak = 0.000001f;
  for (float x : samples) peak = std::max(peak, std::fabs(x));
  return peak;
}

std::vector<size_t> onsets_of(std::span<const float> samples, float sr) {
  auto found = analysis::onsets(samples, sr, 1.0f);
  // A failed analysis counts as no onsets: note_ranges then uses its fixed lead, and
  // transient_ranges looks for the first loud sample.
  return found ? std::move(*found) : std::vector<size_t>{};
}

// The sum of the squares of the samples [from, to).
double energy_between(std::span<const float> samples, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return sum;
}

// Not divided by the length, so of two equally loud ranges the longer one ranks higher.
double energy(std::span<const float> samples, Range r) { return std::sqrt(energy_between(samples, r.first, r.second)); }

// Keeps the `count` ranges of most energy (earlier first among equals), back in time order.
void keep_loudest(std::vector<Range>& ranges, std::span<const float> samples, size_t count) {
  if (ranges.size() <= count) return;
  std::vector<std::pair<double, Range>> ranked;
  ranked.reserve(ranges.size());
  for (const Range& r : ranges) ranked.emplace_back(energy(samples, r), r);
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  ranked.resize(count);
  ranges.clear();
  for (const auto& [e, r] : ranked) ranges.push_back(r);
  // The ranking left them by energy; sorting the pairs orders them by start again.
  std::sort(ranges.begin(), ranges.end());
}

// Whether sound starts at `at`: the `window` after it holds more than 1 dB more energy than the
// `window` before. The spectral flux also peaks where a note is released (its spectrum changes as
// it falls), which is no place to cut.
bool sound_starts(std::span<const float> samples, size_t at, size_t window) {
  const size_t n = samples.size();
  // The window is cut short at the start of the recording. An onset at 0 has nothing before it, so
  // any sound after it is enough.
  const double before = energy_between(samples, at > window ? at - window : 0, at);
  const double after = energy_between(samples, at, std::min(n, at + window));
  return after > RISE * before;
}

}  // namespace

// Returns the first positive sample of the rising crossing nearest to `pos`, or `pos` itself if
// there is none within the radius.
size_t zero_cross(std::span<const float> samples, size_t pos, size_t radius) {
  const size_t n = samples.size();
  // At least 1, because the loop reads samples[i - 1]. The upper bound saturates instead of
  // wrapping when pos + radius would overflow.
  const size_t lo = std::max<size_t>(pos > radius ? pos - radius : 0, 1);
  const size_t hi = std::min(pos > SIZE_MAX - radius ? SIZE_MAX : pos + radius, n);
  if (lo >= hi) return pos;
  size_t best = pos, best_distance = SIZE_MAX;
  for (size_t i = lo; i < hi; ++i) {
    if (!(samples[i - 1] <= 0.0f && samples[i] > 0.0f)) continue;
    const size_t d = i > pos ? i - pos : pos - i;
    // Strictly less, so of two crossings equally far away the earlier one wins.
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

float rms(std::span<const float> samples) {
  if (samples.empty()) return 0.0f;
  double sum = 0.0;
  for (float x : samples) sum += static_cast<double>(x) * x;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

// The median of the voiced frames as a fractional note number, with 440 Hz as 69. A few stray
// frames, such as octave errors, hardly move a median.
std::optional<float> pitch_of(const analysis::PitchTrack& track, size_t start, size_t end) {
  const size_t hop = std::max<size_t>(track.hop, 1);
  const size_t f = start / hop, l = std::min(end / hop, track.hz.size());
  if (f >= l) return std::nullopt;
  std::vector<float> notes;
  for (size_t k = f; k < l; ++k)
    if (track.hz[k] > 0.0f) notes.push_back(12.0f * std::log2(track.hz[k] / 440.0f) + 69.0f);
  // Needs 3 voiced frames and at least 30% of the range: of 20 frames, 6 are enough (60 against
  // 60) and 5 are not.
  if (notes.size() < 3 || notes.size() * 10 < 3 * (l - f)) return std::nullopt;
  std::sort(notes.begin(), notes.end());
  return notes[notes.size() / 2];
}

std::string note_name(float pitch) {
  static constexpr const char* NAMES[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const double rounded = std::round(static_cast<double>(pitch));
  const auto note = static_cast<int64_t>(std::clamp(rounded, -1e15, 1e15));
  // In C++ -1 % 12 is -1; adding 12 before the second remainder gives 11 and keeps the index
  // inside the table.
  const int64_t pc = ((note % 12) + 12) % 12;
  // Note 60 gives 60 / 12 - 1 = 4, so it reads C4.
  return std::string(NAMES[pc]) + std::to_string(note / 12 - 1);
}

std::vector<Range> note_ranges(std::span<const float> samples, std::span<const analysis::SungNote> notes, float sr) {
  std::vector<Range> ranges;
  const std::vector<size_t> onsets = onsets_of(samples, sr);
  const size_t n = samples.size(), after = span_of(sr, 0.02f), before = span_of(sr, 0.12f),
               lead = span_of(sr, 0.03f), tail = span_of(sr, 0.05f);
  size_t previous_end = 0;
  for (const analysis::SungNote& note : notes) {
    const auto start = static_cast<size_t>(std::min<uint64_t>(note.start_sample, n));
    std::optional<size_t> cut;
    // Takes the last onset from 120 ms before the note to 20 ms after it, since a consonant can
    // start well before the pitch does. Without one the cut goes 30 ms ahead of the note.
    for (size_t u : onsets)
      if (u <= start + after && start <= u + before) cut = u;
    size_t at = cut ? *cut : (start > lead ? start - lead : 0);
    // The 50 ms tail of the range before may reach past this note's start; beginning where that
    // range ended keeps the ranges from overlapping.
    at = std::max(at, previous_end);
    const size_t end = std::min<size_t>(static_cast<size_t>(std::min<uint64_t>(note.end_sample, n)) + tail, n);
    if (at < end) {
      ranges.emplace_back(at, end);
      previous_end = end;
    }
  }
  return ranges;
}

std::vector<Range> transient_ranges(std::span<const float> samples, float peak, float sr) {
  std::vector<size_t> bounds = onsets_of(samples, sr);
  const size_t window = span_of(sr, 0.03f);
  std::erase_if(bounds, [&](size_t o) { return !sound_starts(samples, o, window); });
  const size_t n = samples.size();
  // Sound that begins without a detected onset would be lost before the first boundary, so the
  // first sample above 3% of the peak becomes one too.
  if (bounds.empty() || bounds.front() > span_of(sr, 0.05f)) {
    for (size_t i = 0; i < n; ++i)
      if (std::fabs(samples[i]) > 0.03f * peak) {
        bounds.push_back(i);
        break;
      }
  }
  // The first loud sample may lie after the first onset: keep the boundaries ascending and distinct.
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  std::vector<Range> ranges;
  const float audible = 0.0056f * peak;
  for (size_t b = 0; b < bounds.size(); ++b) {
    const size_t o = bounds[b], m = b + 1 < bounds.size() ? bounds[b + 1] : n;
    if (o >= m) continue;
    size_t last = o;
    // Walks back from m - 1 to o; the test comes before the decrement, so it cannot wrap below 0.
    // The range ends 512 samples after the last audible one, but not past the next boundary.
    for (size_t i = m; i-- > o;)
      if (std::fabs(samples[i]) > audible) {
        last = i;
        break;
      }
    ranges.emplace_back(o, std::min(last + 512, m));
  }
  return ranges;
}

std::vector<Range> grid_ranges(size_t n, double beats, double bpm, float sr) {
  const double b = beats >= 0.0625 ? beats : 0.0625;  // NaN takes the floor
  const double t = bpm >= 20.0 ? bpm : 20.0;
  const double raw = std::trunc(b * 60.0 / t * static_cast<double>(sr));
  const auto floor = static_cast<double>(span_of(sr, 0.03f));
  // One beat at 120 bpm and 48 kHz is 24000 samples. Very short steps are raised to 30 ms, and the
  // 1 keeps the loop below moving at any rate.
  const double step_d = std::max({raw, floor, 1.0});
  // A step longer than the signal yields one range; this also keeps huge values from the cast.
  const size_t step = step_d >= static_cast<double>(n) ? std::max<size_t>(n, 1) : static_cast<size_t>(step_d);
  std::vector<Range> ranges;
  for (size_t i = 0; i < n; i += step) ranges.emplace_back(i, std::min(i + step, n));
  return ranges;
}

std::vector<Slice> slice_audio(std::span<const float> samples, Method method, size_t max_count, float sr) {
  // A request for 0 slices is treated as 1.
  const size_t count = std::clamp<size_t>(max_count, 1, MAX_SLICES);
  if (!analysis::analysis_rate(sr)) return {};
  auto tracked = analysis::pitch_track(samples, sr);
  // Without a pitch track the slices are still cut, only with no pitch.
  const analysis::PitchTrack track = tracked ? std::move(*tracked) : analysis::PitchTrack{};
  const float peak = peak_of(samples);
  std::vector<Range> ranges;
  switch (method.how) {
    case How::NOTES: {
      const std::vector<analysis::SungNote> notes = analysis::notes_from_pitch(track, sr);
      // Fewer than three notes is too little to cut by. The call goes one level deep at most, as
      // the transient case does not call back.
      if (notes.size() < 3) return slice_audio(samples, Method{How::TRANSIENTS}, count, sr);
      ranges = note_ranges(samples, notes, sr);
      break;
    }
    case How::TRANSIENTS: ranges = transient_ranges(samples, peak, sr); break;
    case How::GRID: ranges = grid_ranges(samples.size(), method.beats, method.bpm, sr); break;
  }
  const size_t shortest = span_of(sr, 0.06f);
  std::erase_if(ranges, [&](const Range& r) {
    // Keeps ranges longer than 60 ms whose level is above 1% of the peak, which is -40 dB.
    return !(r.first + shortest < r.second) || !(rms(samples.subspan(r.first, r.second - r.first)) > 0.01f * peak);
  });
  keep_loudest(ranges, samples, count);
  const size_t radius = span_of(sr, 0.002f);
  const auto rate = static_cast<double>(sr);
  std::vector<Slice> slices;
  for (const Range& r : ranges) {
    // The start moves by 2 ms at most and each range is longer than 60 ms, so it stays before the
    // end. The pitch is measured from the moved start.
    const size_t start = zero_cross(samples, r.first, radius);
    slices.push_back(Slice::of(static_cast<double>(start) / rate, static_cast<double>(r.second) / rate,
                               pitch_of(track, start, r.second)));
  }
  return slices;
}

}  // namespace plenvor::dsp::chop
