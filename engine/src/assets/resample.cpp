/*
 * Converts all channels together through one SincConverter, so they share its read position and
 * come out equally long. The input goes in as fixed-size chunks with zeros after its end until
 * enough output exists; then the converter's delay is cut from the front and the rest is resized
 * to the rounded length.
 */
#include "assets/resample.h"

#include <cmath>
#include <cstdio>
#include <span>

#include "assets/sinc_converter.h"

namespace plenvor::assets {
namespace {

constexpr size_t CHUNK = 4096;

std::string rate_text(double hz) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", hz);
  return text;
}

}  // namespace

Result<Channels> resample(Channels channels, double from, double to) {
  if (!(from > 0.0) || !(to > 0.0) || !std::isfinite(from) || !std::isfinite(to)) {
    return Error{"cannot resample from " + rate_text(from) + " Hz to " + rate_text(to) + " Hz"};
  }
  if (std::abs(from - to) < 0.5 || channels.empty()) return channels;
  const double ratio = to / from;
  auto converter = SincConverter::make(ratio, channels.size(), CHUNK);
  if (!converter) {
    return Error{"cannot resample from " + rate_text(from) + " Hz to " + rate_text(to) +
                 " Hz: the converter takes ratios up to 256 either way"};
  }

  const size_t frames = channels[0].size();
  const auto expected = static_cast<size_t>(std::llround(to * static_cast<double>(frames) / from));
  const size_t delay = converter->output_delay();
  Channels out(channels.size());
  // The last chunk may complete up to CHUNK * ratio frames past the ones kept.
  const auto spare = static_cast<size_t>(std::ceil(CHUNK * ratio)) + 1;
  for (auto& c : out) c.reserve(delay + expected + spare);

  std::vector<std::vector<float>> chunks(channels.size(), std::vector<float>(CHUNK));
  std::vector<std::span<const float>> views(channels.size());
  // Counts output rather than input because the kernel lags: the zeros past the end push the last
  // real frames out. One second from 44100 to 48000 Hz has expected 48000 and delay 69 (64 *
  // 1.088, truncated), so it runs until at least 48069 frames exist.
  for (size_t pos = 0; out[0].size() < delay + expected; pos += CHUNK) {
    for (size_t c = 0; c < channels.size(); ++c) {
      const std::vector<float>& src = channels[c];
      for (size_t i = 0; i < CHUNK; ++i) chunks[c][i] = pos + i < src.size() ? src[pos + i] : 0.0f;
      views[c] = chunks[c];
    }
    converter->process(views, out);
  }
  for (auto& c : out) {
    c.erase(c.begin(), c.begin() + static_cast<std::ptrdiff_t>(delay));
    c.resize(expected);
  }
  return out;
}

}  // namespace plenvor::assets
