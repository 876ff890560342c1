/*
 * Reads an LFO's rows into plain values and samples them as a two-cycle polyline. Random shapes
 * use a fixed pattern so the picture stays still; the others are sampled from the voice's own LFO
 * code.
 */
#include "ulvo/modview/lfo_preview.h"

#include <algorithm>
#include <cmath>

#include "dsp/ulvo/voice.h"
#include "kit/fmt.h"
#include "ulvo/views/bound.h"

namespace plenvor::panels::ulvo {

LfoValues lfo_values(host::PanelHost& host, size_t base) {
  LfoValues v;
  const double shape = kit::round_half_away(host.model(bound::ref(base)));
  // A negative or NaN shape fails the comparison and selects 0.
  v.shape_index = shape > 0 ? static_cast<size_t>(shape) : 0;
  v.shape = static_cast<uint32_t>(std::min<size_t>(v.shape_index, 7));
  const double steps = std::trunc(host.model(bound::ref(base + 8)));
  // A value that is not finite becomes 2 before the clamp, since clamping NaN would leave NaN for
  // the cast; 7.9 has already become 7.
  v.steps = static_cast<uint32_t>(std::clamp(std::isfinite(steps) ? steps : 2.0, 2.0, 16.0));
  v.smooth = static_cast<float>(host.model(bound::ref(base + 7)));
  for (size_t i = 0; i < 16; ++i) v.step_values[i] = static_cast<float>(host.model(bound::ref(base + 9 + i)));
  return v;
}

// k = 0 gives -1 and k = 1 gives 761 / 500 - 1 = 0.522.
float pattern(uint64_t k) { return static_cast<float>((k * 2654435761ull) % 1000) / 500.0f - 1.0f; }

std::vector<ImVec2> lfo_preview(const ImRect& P, const LfoValues& values) {
  namespace voice = dsp::ulvo::voice;
  voice::LfoSettings s;
  s.shape = values.shape;
  s.steps = values.steps;
  s.smooth = values.smooth;
  const voice::Lfo fresh;
  const float m = P.GetCenter().y, H = P.GetHeight();
  std::vector<ImVec2> pts;
  pts.reserve(241);
  for (int i = 0; i <= 240; ++i) {
    const float u = static_cast<float>(i) / 240;
    const float twice = 2 * u;
    // Phase within the cycle: u = 0.75 gives 0.5. The cap keeps floor(8 * p) at 7 or below.
    const float p = std::min(twice - std::floor(twice), 0.9999f);
    float value;
    if (values.shape == voice::SAMPLE_HOLD) {
      value = pattern(static_cast<uint64_t>(std::floor(8 * p)));
    } else if (values.shape == voice::SMOOTH_RANDOM) {
      const uint64_t k = static_cast<uint64_t>(std::floor(8 * p));
      const float t = 8 * p - std::floor(8 * p);
      // Eases from one value to the next with a flat slope at both ends.
      value = pattern(k) + t * t * (3 - 2 * t) * (pattern(k + 1) - pattern(k));
    } else {
      value = fresh.shape_at(s, values.step_values, values.steps, p);
    }
    pts.emplace_back(P.Min.x + u * P.GetWidth(), m - std::clamp(value, -1.0f, 1.0f) * H / 2);
  }
  return pts;
}

}  // namespace plenvor::panels::ulvo
