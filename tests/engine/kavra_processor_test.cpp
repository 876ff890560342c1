// The analog synthesizer's processor before its voice: it takes its parameter map (stepped,
// switch and choice values rounded, everything held to its range) and notes, allocating nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/factory.h"
#include "dsp/kavra/synth.h"
#include "dsp/kavra/vocabulary.h"
#include "support/alloc_guard.h"

namespace {

using namespace plenvor::dsp;
using kavra::synth::Kavra;

TEST(KavraProcessor, ValuesAreCleanedLikeTheMerge) {
  Kavra k;
  ParamMap params = {{"osc1_semi", 7.4}, {"slope", 2.5}, {"cutoff", 50000}, {"tune", 3.3}, {"seq_s16_glide", 0.7}};
  k.set_params(params);
  const ParamMap merged = [&] {
    ParamMap m;
    EXPECT_TRUE(kavra::merge(m, params).ok());
    return m;
  }();
  for (const auto& [name, v] : merged) EXPECT_FLOAT_EQ(k.values()[*kavra::index(name)], static_cast<float>(v)) << name;
  EXPECT_FLOAT_EQ(k.values()[*kavra::index("osc2_fine")], 6.0f);  // absent: the default
  ASSERT_NE(create("kavra"), nullptr);
}

TEST(KavraProcessor, TakesNotesWithoutAllocating) {
  auto p = create("kavra");
  ASSERT_NE(p, nullptr);
  p->prepare(48000.0f, 256);
  const ParamMap params = kavra::defaults();
  std::vector<float> left(256, 1.0f), right(256, 1.0f);
  const MidiEvent notes[] = {{0, {0x90, 60, 100}, 3}, {100, {0x80, 60, 0}, 3}};
  ProcessCtx ctx;
  ctx.midi = notes;
  plenvor::test::NoAllocScope guard;
  p->set_params(params);
  p->process(left, right, ctx);
  p->reset();
  EXPECT_EQ(guard.counts(), plenvor::test::AllocCounts{});
  for (size_t i = 0; i < left.size(); ++i) ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]));
}

}  // namespace
