// The pitch-mark tracker of the vocal tune: input positions one period apart, each at the same
// point of its cycle. A list starts at the loudest sample of the last period when the detector
// locks (walking back over the look-ahead in mix mode), then grows one mark per period by
// correlating the cycle before the last mark with the cycles around the predicted next one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "dsp/tune/detector.h"

namespace plenvor::dsp::tune {

// A circular sample buffer read by position (positions taken modulo its power-of-two length).
struct RingView {
  const float* data = nullptr;
  uint64_t mask = 0;
  float at(int64_t position) const { return data[uint64_t(position) & mask]; }
};

struct MarkAt {
  double mark;
  float period;
};

struct PeriodFound {
  float offset;  // distance to the next (or previous) mark, samples
  float value;   // similarity of the two cycles, up to 1
};

struct MarkTracker {
  static constexpr size_t MARKS = 64;
  static constexpr size_t SCRATCH = 6144;

  std::array<double, MARKS> positions{};  // in the numbering of the input position, fractions allowed
  std::array<float, MARKS> periods{};     // distance from the previous mark
  uint64_t count = 0;                     // marks ever written; mark i sits at i mod MARKS
  double last_mark = 0.0;
  uint64_t next_search = 0;
  float last_period = 0.0f;  // last measured
  float slope = 0.0f;
  float predicted = 100.0f;
  uint8_t low_confidence = 0;
  uint8_t jumps = 0;
  bool tracking = false;
  std::array<float, SCRATCH> scratch{};

  // Back to no marks and no tracking, predicting a period of 100 samples.
  void clear();

  // Run once per input sample right after it was stored at `t` and fed to the detector
  // (`analysed`: the feed completed an analysis). `latency` is the vocal tune's look-ahead.
  void step(const Detector& detector, bool analysed, RingView mono, uint64_t t, uint32_t latency);

  // A new list from the loudest sample of the last period `period` (input samples).
  void seed(float period, RingView mono, uint64_t t, uint32_t latency);

  // The distance from the mark at `position` to the next (direction +1) or previous (-1) one,
  // searched within 8 % (plus 2 samples) of `period`; none when the next cycle is not in yet.
  std::optional<PeriodFound> period_at(int64_t position, int direction, float period, RingView mono,
                                       uint64_t t);

  // The mark at or before `q`, with its period; extrapolated by whole periods beyond the marks.
  MarkAt lookup(double q) const;

 private:
  void append(double position, float period);
  uint64_t search_after(double mark) const;
};

}  // namespace plenvor::dsp::tune
