// What the dynamics processors share as plug-in processors: built by the factory with one tap,
// stereo-linked gain, no allocation on the audio thread, finite output, recovery from a bad sample.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "dsp/params.h"
#include "dsp/registry.h"
#include "dsp/tap.h"
#include "support/alloc_guard.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::ProcessCtx;
using namespace plenvor::test;

// The compressors whose output is their input times one gain for both channels (the FET and opto
// colour each channel after their linked gain).
const char* const IDS[] = {"compressor", "deesser", "multiband", "buscomp"};
// The classic module's processors.
const char* const CLASSIC_IDS[] = {"fet", "opto", "buscomp", "clipper"};
// Every dynamics processor.
const char* const ALL_IDS[] = {"compressor", "deesser", "multiband", "fet", "opto", "buscomp", "clipper"};

plenvor::dsp::ProcessorBox prepared(const std::string& id, const ParamMap& params, float sr = 48000.0f) {
  auto p = plenvor::dsp::create(id);
  if (!p) return p;
  p->prepare(sr, 1024);
  p->set_params(params);
  return p;
}

// Every parameter of the row at its minimum (or maximum).
ParamMap corner(const std::string& id, bool maximum) {
  ParamMap m;
  for (const auto& spec : plenvor::dsp::builtin_info(id)->params)
    m[std::string(spec.name)] = maximum ? spec.max : spec.min;
  return m;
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
  for (std::string id : ALL_IDS) {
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
  for (std::string id : ALL_IDS) {
    for (bool maximum : {false, true}) {
      const ParamMap params = corner(id, maximum);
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
  for (std::string id : ALL_IDS) {
    for (float sr : {44100.0f, 96000.0f}) {
      for (bool maximum : {false, true}) {
        auto p = prepared(id, corner(id, maximum), sr);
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
  for (std::string id : CLASSIC_IDS) {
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

}  // namespace
