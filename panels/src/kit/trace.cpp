/*
 * Turns raw numbers into what a graph draws: sample arrays into polyline points, levels into
 * height fractions, a frequency into a note name. wave_map and db_map fit the map argument of
 * trace_points once their range arguments are bound. trace_points then limits the result, so
 * db_map may return fractions outside 0..1.
 */
#include "kit/trace.h"

#include <algorithm>
#include <cmath>

#include "kit/fmt.h"

namespace plenvor::panels::kit {

std::vector<ImVec2> trace_points(const ImRect& rect, std::span<const float> samples,
                                 const std::function<float(float)>& map) {
  std::vector<ImVec2> pts;
  pts.reserve(samples.size());
  trace_points(pts, rect, samples, map);
  return pts;
}

void trace_points(std::vector<ImVec2>& pts, const ImRect& rect, std::span<const float> samples,
                  const std::function<float(float)>& map) {
  // At least 2 keeps n - 1 above zero; a single sample lands on the left edge.
  const size_t n = std::max<size_t>(samples.size(), 2);
  pts.clear();
  const float w = rect.GetWidth(), h = rect.GetHeight();
  for (size_t i = 0; i < samples.size(); ++i) {
    const float t = map(samples[i]);
    // A NaN is passed on as a NaN y, so pts still holds one point per sample.
    const float limited = std::isnan(t) ? t : std::clamp(t, 0.0f, 1.0f);
    pts.emplace_back(rect.Min.x + w * static_cast<float>(i) / static_cast<float>(n - 1),
                     rect.Max.y - h * limited);
  }
}

float wave_map(float sample, float scale) { return std::clamp(sample / scale, -1.0f, 1.0f) * 0.5f + 0.5f; }

float db_map(float sample, float floor_db, float top_db) {
  // The floor of 1e-7 keeps log10 away from zero and puts silence at -140 dB.
  const float s = std::isnan(sample) ? 1e-7f : std::max(sample, 1e-7f);
  return (20.0f * std::log10(s) - floor_db) / (top_db - floor_db);
}

std::vector<float> read_hist(const dsp::TapRing& ring, size_t n) {
  std::vector<float> out(n);
  ring.latest(out);  // zeros first where n exceeds the capacity
  return out;
}

std::string note_of(double hz) {
  if (!(hz > 0)) return {};
  static constexpr const char* NAMES[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const double x = 12.0 * std::log2(hz / 440.0) + 69.0;
  const double note = round_half_away(x);
  // Cents count from the nearest note: 446 Hz gives x = 69.23, so note 69 (A4) and 23 cents.
  const double cents = round_half_away((x - note) * 100.0);
  const int shown = static_cast<int>(std::clamp(note, 0.0, 127.0));
  std::string name = std::string(NAMES[shown % 12]) + std::to_string(shown / 12 - 1);
  if (cents != 0) name += " " + fixed(cents, 0, true) + "c";
  return name;
}

}  // namespace plenvor::panels::kit
