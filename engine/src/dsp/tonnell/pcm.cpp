#include "dsp/tonnell/pcm.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plenvor::dsp::tonnell {

namespace {

constexpr float FOLD_TOLERANCE = 1e-7f;

// The sample at frame i of a channel taken as `frames` long: silence past a short channel's end.
float sample_at(const std::vector<float>& ch, size_t i) { return i < ch.size() ? ch[i] : 0.0f; }

// NaN as 0, infinities as the largest finite float of their sign.
float tame(float x) {
  if (std::isnan(x)) return 0.0f;
  return std::clamp(x, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
}

bool channels_agree(const std::vector<float>& a, const std::vector<float>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const float d = std::fabs(a[i] - b[i]);
    if (!(d <= FOLD_TOLERANCE)) return false;  // NaN counts as a difference
  }
  return true;
}

void encode_channel(Pcm& pcm, const std::vector<float>& ch) {
  for (size_t b = 0; b < pcm.blocks; ++b) {
    const size_t from = b * Pcm::BLOCK;
    const size_t to = std::min(from + Pcm::BLOCK, pcm.frames);
    float peak = 0.0f;
    for (size_t i = from; i < to; ++i) peak = std::max(peak, std::fabs(tame(sample_at(ch, i))));
    const float scale = peak / Pcm::MAX_STEP;
    pcm.scales.push_back(scale);
    // In 64 bits, so that every stored value lies within half a step of its sample.
    const double inverse = scale > 0.0f ? 1.0 / static_cast<double>(scale) : 0.0;
    for (size_t i = from; i < to; ++i) {
      const double v = std::clamp(std::round(static_cast<double>(tame(sample_at(ch, i))) * inverse),
                                  -double{Pcm::MAX_STEP}, double{Pcm::MAX_STEP});
      pcm.data.push_back(static_cast<int16_t>(v));
    }
  }
}

}  // namespace

Pcm Pcm::encode(const std::vector<std::vector<float>>& channels, float rate) {
  Pcm pcm;
  pcm.rate = rate;
  if (channels.empty()) return pcm;
  pcm.frames = channels[0].size();
  pcm.blocks = std::max<size_t>(1, (pcm.frames + BLOCK - 1) / BLOCK);
  std::vector<const std::vector<float>*> stored{&channels[0]};
  if (channels.size() >= 2) {
    pcm.multi = true;
    if (!channels_agree(channels[0], channels[1])) stored.push_back(&channels[1]);
  }
  pcm.chans = stored.size();
  pcm.data.reserve(pcm.chans * pcm.frames);
  pcm.scales.reserve(pcm.chans * pcm.blocks);
  for (const auto* ch : stored) encode_channel(pcm, *ch);
  pcm.share = SampleShare(pcm.memory());
  return pcm;
}

}  // namespace plenvor::dsp::tonnell
