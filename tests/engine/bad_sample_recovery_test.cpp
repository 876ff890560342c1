// Bad samples reaching a processor directly (its owner need not be the plug-in boundary, which reads
// them as 0): a NaN, an infinity or a burst near the float limit costs only its own moment.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "dsp/factory.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using namespace plenvor::test;

constexpr float SR = 48000.0f;
constexpr size_t N = 48000, AT = 12011;

plenvor::dsp::ProcessorBox prepared(const std::string& id, const ParamMap& params) {
  auto p = plenvor::dsp::create(id);
  p->prepare(SR, 1024);
  p->set_params(params);
  return p;
}

// From the end of the 64-frame run that held the fault every sample is finite, and from `settle`
// frames after the fault the output equals the clean rendering within `tolerance`.
TEST(BadSampleRecovery, ColourStagesAndTheAmpRecoverAtOnce) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* id;
    ParamMap params;
    float value;
    size_t frames, settle;
    float tolerance;
  };
  const Case cases[] = {
      // The colour stage's DC stays held back by its blocker: equal within 1e-3 after 20 ms.
      {"fet", {}, nan, 1, 960, 1e-3f},
      // An infinity also restarts the detector, which attacks again within 50 ms.
      {"fet", {}, inf, 1, 2400, 1e-3f},
      {"opto", {}, nan, 1, 960, 1e-3f},
      {"opto", {}, -inf, 1, 960, 1e-3f},
      // The amp's sections start again at the next run, at every model.
      {"amp", {}, nan, 1, 4800, 1e-3f},
      {"amp", {{"model", 0}, {"cab", 0}}, inf, 1, 4800, 1e-3f},
      {"amp", {{"model", 2}}, nan, 1, 4800, 1e-3f},
      // A burst near the float limit: finite again at once.
      {"retro", {{"space", 0}}, 1e30f, 256, 9600, 1e-3f},
      {"retro", {}, nan, 1, 24000, 1e-2f},
      {"retro", {}, 1e30f, 256, 24000, 1e-2f},
  };
  for (const auto& c : cases) {
    const Stereo tone = stereo(sine(230, SR, N, 0.3));
    Stereo clean = tone, faulty = tone;
    for (size_t i = AT; i < AT + c.frames; ++i) faulty.left[i] = faulty.right[i] = c.value;
    auto a = prepared(c.id, c.params), b = prepared(c.id, c.params);
    run(*a, clean, SR);
    run(*b, faulty, SR);
    const std::string what =
        std::string(c.id) + " " + std::to_string(c.value) + " x" + std::to_string(c.frames);
    const size_t back = (AT + c.frames + 63) / 64 * 64 + b->latency();
    size_t bad = 0;
    for (size_t i = back; i < N; ++i)
      bad += !std::isfinite(faulty.left[i]) || !std::isfinite(faulty.right[i]);
    EXPECT_EQ(bad, 0u) << what;
    float worst = 0.0f;
    size_t worst_at = 0;
    for (size_t i = AT + c.frames + c.settle; i < N; ++i) {
      const float d = std::fabs(faulty.left[i] - clean.left[i]);
      if (!(d <= worst)) worst = std::isnan(d) ? inf : d, worst_at = i;
    }
    EXPECT_LE(worst, c.tolerance) << what << " at frame " << worst_at;
  }
}

}  // namespace
