// What the dynamics processors share as plug-in processors: built by the factory with one tap,
// stereo-linked gain, no allocation on the audio thread, finite output, recovery from a bad sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dsp/classic/factory.h"
#include "dsp/factory.h"
#include "dsp/params.h"
#include "dsp/registry.h"
#include "dsp/tap.h"
#include "support/alloc_guard.h"
#include "support/realtime_corners.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using namespace plenvor::test;

// The compressors whose output is their input times one gain for both channels (the FET and opto
// colour each channel after their linked gain).
const char* const IDS[] = {"compressor", "deesser", "multiband", "buscomp"};
// The classic module's processors, from the registry.
std::vector<std::string> classic_ids() { return module_ids(plenvor::dsp::classic::create); }
// Every dynamics processor: those above and the classic module's.
std::vector<std::string> all_ids() {
  std::vector<std::string> ids(std::begin(IDS), std::end(IDS));
  for (std::string& id : classic_ids())
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
  return ids;
}

plenvor::dsp::ProcessorBox prepared(const std::string& id, const ParamMap& params, float sr = 48000.0f) {
  auto p = plenvor::dsp::create(id);
  if (!p) return p;
  p->prepare(sr, 1024);
  p->set_params(params);
  return p;
}

TEST(Dynamics, FactoryBuildsEachWithOneTap) {
  struct Row {
    const char* id;
    size_t params;
    const char* first;
  };
  for (auto r :
       {Row{"compressor", 10, "threshold_db"}, Row{"deesser", 3, "freq"}, Row{"multiband", 13, "low_freq"},
        Row{"fet", 7, "input_db"}, Row{"opto", 5, "peak_reduction"}, Row{"buscomp", 8, "threshold_db"},
        Row{"clipper", 5, "input_db"}}) {
    const auto* info = plenvor::dsp::builtin_info(r.id);
    ASSERT_NE(info, nullptr) << r.id;
    ASSERT_EQ(info->params.size(), r.params) << r.id;
    EXPECT_EQ(info->params[0].name, r.first) << r.id;
  }
  for (const std::string& id : all_ids()) {
    auto p = plenvor::dsp::create(id);
    ASSERT_NE(p, nullptr) << id;
    auto tap = p->tap();
    EXPECT_EQ(p->tap(), tap) << id;
    EXPECT_EQ(tap->sr(), 48000.0f) << id;
    p->prepare(44100.0f, 1024);
    EXPECT_EQ(tap->sr(), 44100.0f) << id;
    EXPECT_FLOAT_EQ(tap->hist_rate(), 44100.0f / 368.0f) << id;
    EXPECT_EQ(p->latency(), id == "clipper" ? 48u : 0u) << id;
  }
}

// A quiet left and a loud right channel, both wholly in the top band (a Nyquist-rate signal):
// the loud channel sets one gain for both.
TEST(Dynamics, GainIsStereoLinked) {
  for (std::string id : IDS) {
    auto p = prepared(id, {});
    Stereo in{steady(9600, 0.01f), steady(9600, 1.0f)}, out = in;
    run(*p, out, 48000.0f);
    const double gl = out.left.back() / in.left.back(), gr = out.right.back() / in.right.back();
    EXPECT_LT(to_db(gr), -6.0) << id;
    EXPECT_NEAR(to_db(gl), to_db(gr), 0.01) << id;
  }
}

TEST(Dynamics, AudioThreadOperationsDoNotAllocate) {
  for (const std::string& id : all_ids()) {
    for (bool maximum : {false, true}) {
      const ParamMap params = corner_params(id, maximum);
      auto p = prepared(id, params);
      Stereo key = stereo(sine(80, 48000, 512, 0.9));
      Stereo s = stereo(sine(5000, 48000, 512, 0.9));
      ProcessCtx ctx;
      ctx.sidechain = plenvor::dsp::Sidechain{key.left, key.right};
      EXPECT_NO_ALLOC(p->process(s.left, s.right, ctx)) << id;
      EXPECT_NO_ALLOC(p->set_params(params)) << id;
      EXPECT_NO_ALLOC(p->set_params({})) << id;
      EXPECT_NO_ALLOC(p->process(s.left, s.right, ProcessCtx{})) << id;
      EXPECT_NO_ALLOC(p->process({}, {}, ProcessCtx{})) << id;
      EXPECT_NO_ALLOC(p->reset()) << id;
    }
  }
}

// Loud noise far above full scale at both corners of every range, then a long silence: every
// output sample and meter stays finite and the silence comes out as silence.
TEST(Dynamics, OutputsStayFiniteAndSilenceStaysSilent) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-8.0f, 8.0f);
  for (const std::string& id : all_ids()) {
    for (float sr : {44100.0f, 96000.0f}) {
      for (bool maximum : {false, true}) {
        auto p = prepared(id, corner_params(id, maximum), sr);
        Stereo s{std::vector<float>(size_t(sr) * 4), std::vector<float>(size_t(sr) * 4)};
        for (size_t i = 0; i < s.size() / 4; ++i) s.left[i] = u(rng), s.right[i] = u(rng);
        Stereo key = s;
        run(*p, s, sr, 256, &key);
        EXPECT_TRUE(all_finite(s.left) && all_finite(s.right)) << id << " " << sr << " " << maximum;
        float quiet = 0.0f;
        for (size_t i = s.size() - size_t(sr) / 2; i < s.size(); ++i)
          quiet = std::max(quiet, std::fabs(s.left[i]));
        EXPECT_LT(quiet, 1e-20f) << id << " " << sr << " " << maximum;
        for (size_t m = 0; m < 6; ++m) EXPECT_TRUE(std::isfinite(p->tap()->meter(m))) << id << " meter " << m;
      }
    }
  }
}

// One NaN or infinite sample costs only its own moment: every later output sample is finite, and
// soon the output is what it would have been had the sample been silent.
TEST(Dynamics, RecoverAtOnceFromANonFiniteSample) {
  for (const std::string& id : classic_ids()) {
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
      auto p = prepared(id, {}), reference = prepared(id, {});
      Stereo s = stereo(sine(220, 48000, 24000, 0.5)), t = s;
      const size_t at = 1000;
      s.left[at] = s.right[at] = bad;
      t.left[at] = t.right[at] = 0.0f;
      run(*p, s, 48000.0f);
      run(*reference, t, 48000.0f);
      const size_t moment = at + p->latency();
      for (size_t i = 0; i < s.size(); ++i) {
        if (i == moment) continue;
        ASSERT_TRUE(std::isfinite(s.left[i]) && std::isfinite(s.right[i]))
            << id << " " << bad << " frame " << i;
      }
      for (size_t i = s.size() - 4800; i < s.size(); ++i)
        ASSERT_NEAR(s.left[i], t.left[i], 1e-4) << id << " " << bad << " frame " << i;
    }
  }
}

// A bad moment in the input (a NaN, an infinity, a block at the float limit) on the main input or
// the key costs only that moment: from the end of the run of frames that held it on, every sample
// is finite, and once the envelopes have settled again the output is what the same processor
// gives for the same signal without the fault (it still compresses, filters and de-esses). A
// finite key at the float limit is heard as one: the multiband's uncapped envelope then releases
// from hundreds of dB, hence the three seconds.
TEST(Dynamics, RecoverFromNonFiniteAndHugeSamples) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const size_t n = 3 * 48000, at = 12000;  // the fault falls inside a block
  struct Fault {
    const char* what;
    bool on_key;
    size_t frames;
    float value;  // alternating in sign over the frames
  };
  const Fault faults[] = {
      {"one NaN", false, 1, nan},           {"a NaN burst", false, 100, nan},
      {"one infinity", false, 1, inf},      {"a block at the float limit", false, 256, 3e38f},
      {"one NaN on the key", true, 1, nan}, {"a block at the float limit on the key", true, 256, 3e38f},
  };
  // The key filter of the compressor switched in; the others run on their defaults.
  const char* const ids[] = {"compressor", "deesser", "multiband"};
  const ParamMap params[] = {{{"key_hpf_hz", 300}}, {}, {}};
  for (size_t p = 0; p < std::size(ids); ++p) {
    const std::string id = ids[p];
    for (const auto& f : faults) {
      if (f.on_key && id == "deesser") continue;  // it has no sidechain
      const Stereo tone = stereo(mix(sine(300, 48000, n, 0.3), sine(9000, 48000, n, 0.3)));
      Stereo clean = tone, faulty = tone, key = tone, bad_key = tone;
      Stereo& hit = f.on_key ? bad_key : faulty;
      for (size_t i = at; i < at + f.frames; ++i) {
        hit.left[i] = i % 2 ? -f.value : f.value;
        hit.right[i] = f.frames > 1 ? hit.left[i] : hit.right[i];
      }
      auto a = prepared(id, params[p]), b = prepared(id, params[p]);
      run(*a, clean, 48000.0f, 256, &key);
      run(*b, faulty, 48000.0f, 256, &bad_key);
      const size_t back = (at + f.frames + 63) / 64 * 64;  // the end of the run that held the fault
      EXPECT_TRUE(all_finite(std::span(faulty.left).subspan(back))) << id << ", " << f.what;
      EXPECT_TRUE(all_finite(std::span(faulty.right).subspan(back))) << id << ", " << f.what;
      float worst = 0.0f;
      for (size_t i = n - 4800; i < n; ++i)
        worst = std::max(worst, std::fabs(faulty.left[i] - clean.left[i]));
      EXPECT_LT(worst, 1e-4f) << id << ", " << f.what;
      // It is still working on the signal: the clean output differs from the input.
      EXPECT_GT(std::fabs(to_db(tone_amplitude(std::span(clean.left).last(4800), 9000, 48000) / 0.3)), 0.5)
          << id;
      for (size_t m = 0; m < 6; ++m) EXPECT_TRUE(std::isfinite(b->tap()->meter(m))) << id << " meter " << m;
    }
  }
}

// Make-up, mix and band gains move without a click: a -12 dBFS tone through a gain step taken at a
// block boundary near the tone's peak. No sample-to-sample jump may exceed the tone's own largest
// step at the louder gain plus what a glide of at least 2 ms adds; afterwards the new gain holds.
TEST(Dynamics, GainChangesGlideWithoutAClick) {
  const double sr = 48000, amp = 0.25;
  struct Case {
    const char* id;
    ParamMap before, after;
    double freq, gain_before, gain_after;  // the tone's gain through the processor, settled
  };
  const ParamMap still = {{"ratio", 1}};
  const ParamMap idle = {{"low_ratio", 1}, {"mid_ratio", 1}, {"high_ratio", 1}};
  auto with = [](ParamMap m, const ParamMap& more) {
    for (const auto& [k, v] : more) m[k] = v;
    return m;
  };
  const Case cases[] = {
      {"compressor", still, with(still, {{"makeup_db", 12}}), 997, 1, 3.981},
      {"compressor", with(still, {{"makeup_db", 12}}), with(still, {{"makeup_db", 12}, {"mix", 0}}), 997,
       3.981, 1},
      {"multiband", idle, with(idle, {{"low_gain_db", 12}, {"mid_gain_db", 12}, {"high_gain_db", 12}}), 997,
       1, 3.981},
  };
  for (const auto& c : cases) {
    auto p = prepared(c.id, c.before);
    const size_t n = 188 * 256;
    const std::vector<float> x = sine(c.freq, sr, n, amp);
    size_t step = n / 2 / 256;  // the first block boundary after 0.5 s near the tone's peak
    while (std::fabs(x[step * 256]) < 0.8 * amp) ++step;
    ASSERT_LT(step * 256, n - 9600);
    Stereo s = stereo(x);
    ProcessCtx ctx;
    for (size_t at = 0; at < n; at += 256) {
      if (at == step * 256) p->set_params(c.after);
      p->process(std::span(s.left).subspan(at, 256), std::span(s.right).subspan(at, 256), ctx);
    }
    const double louder = std::max(c.gain_before, c.gain_after);
    const double own = amp * louder * 2.0 * std::sin(M_PI * c.freq / sr);
    const double glide = amp * std::fabs(c.gain_after - c.gain_before) / (0.002 * sr);
    double jump = 0.0;
    for (size_t i = 1; i < n; ++i) jump = std::max(jump, double(std::fabs(s.left[i] - s.left[i - 1])));
    EXPECT_LE(jump, own + glide) << c.id;
    EXPECT_GT(jump, 0.9 * amp * std::min(c.gain_before, c.gain_after) * 2.0 * std::sin(M_PI * c.freq / sr));
    EXPECT_NEAR(to_db(tone_amplitude(std::span(s.left).last(9600), c.freq, sr) / amp), to_db(c.gain_after),
                0.01)
        << c.id;
  }
}

}  // namespace
