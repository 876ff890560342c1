// A windowed-sinc sample-rate converter with a fixed ratio: 128 taps, cutoff 0.95 of the lower
// Nyquist frequency, the kernel tabulated at 128 sub-sample positions (linear interpolation between
// them) under a squared Blackman-Harris window.
//
// Output frame m is the input band-limited and read at input time m / ratio - 64, so the output
// lags the input by 64 input frames (`output_delay` output frames, truncated).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace plenvor::assets {

class SincConverter {
 public:
  static constexpr size_t TAPS = 128;
  static constexpr size_t PHASES = 128;
  static constexpr double CUTOFF = 0.95;
  // Ratios (output rate / input rate) the converter accepts.
  static constexpr double MIN_RATIO = 1.0 / 256.0;
  static constexpr double MAX_RATIO = 256.0;

  // Nothing when the ratio is outside [MIN_RATIO, MAX_RATIO] (NaN included) or channels is 0.
  static std::optional<SincConverter> make(double ratio, size_t channels, size_t max_chunk);

  // truncate(TAPS / 2 * ratio): the output frames to drop to align the output with the input.
  size_t output_delay() const;

  // Feeds one chunk (one span a channel, at most max_chunk frames, all of one length) and appends
  // the output frames it completes to `out` (one list a channel).
  void process(std::span<const std::span<const float>> in, std::vector<std::vector<float>>& out);

 private:
  SincConverter(double ratio, size_t channels, size_t max_chunk);

  double ratio_;
  double step_;                          // input frames per output frame
  std::vector<float> table_;             // (PHASES + 1) rows of TAPS taps
  std::vector<std::vector<float>> buf_;  // per channel: TAPS frames of history, then the chunk
  std::vector<float> kernel_;            // the kernel of the current output frame
  uint64_t produced_ = 0;                // output frames made so far
  uint64_t consumed_ = 0;                // input frames shifted out of the buffers
};

}  // namespace plenvor::assets
