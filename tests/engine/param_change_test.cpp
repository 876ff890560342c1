// A single parameter change, handed over the way the plug-in boundary hands it (the value alone
// through set_param_real, the whole map only when the processor declines), must leave every
// processor exactly where the whole map leaves it, and must not allocate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/factory.h"
#include "dsp/param_list.h"
#include "dsp/params.h"
#include "dsp/registry.h"
#include "support/alloc_guard.h"
#include "support/signal.h"

namespace {

using plenvor::dsp::ParamMap;
using plenvor::dsp::Processor;

constexpr float SR = 48000.0f;
constexpr size_t BLOCK = 64;

struct Pair {
  plenvor::dsp::ProcessorBox by_value, by_map;
};

// Both processors run the same block of the same input; answers whether their outputs match bit
// for bit.
bool same_block(Pair& p, const std::vector<float>& input, size_t at) {
  std::vector<float> l1(input.begin() + long(at), input.begin() + long(at + BLOCK)), r1 = l1;
  for (float& x : r1) x *= -0.5f;
  std::vector<float> l2 = l1, r2 = r1;
  plenvor::dsp::ProcessCtx ctx;
  ctx.sample_rate = SR;
  p.by_value->process(l1, r1, ctx);
  p.by_map->process(l2, r2, ctx);
  return std::memcmp(l1.data(), l2.data(), BLOCK * sizeof(float)) == 0 &&
         std::memcmp(r1.data(), r2.data(), BLOCK * sizeof(float)) == 0;
}

TEST(ParamChange, OneValueLeavesEveryProcessorAsTheWholeMapDoesWithoutAllocating) {
  const std::vector<float> input = plenvor::test::pink_noise(7, 1 << 16, 0.3);
  for (const plenvor::dsp::BuiltinInfo* row : plenvor::dsp::builtin_rows()) {
    Pair p{plenvor::dsp::create(row->id), plenvor::dsp::create(row->id)};
    if (!p.by_value) continue;
    SCOPED_TRACE(std::string(row->id));
    ParamMap map = plenvor::dsp::default_params(row->id);
    // The wavetable synth keeps its maps sparse: every parameter starts at its default.
    if (map.empty()) map = plenvor::dsp::defaults_of(row->params);
    // A processor whose tables are built on the main thread takes every change through that
    // build and install_prebuilt: the boundary never hands it a value on the audio thread.
    if (plenvor::dsp::prebuild(row->id, map, std::nullopt)) continue;
    // The EQ with every band on, so that a band's change meets running filters.
    if (row->id == "eq")
      for (int b = 1; b <= 24; ++b) map["b" + std::to_string(b) + "_on"] = 1;
    for (Processor* q : {p.by_value.get(), p.by_map.get()}) {
      q->prepare(SR, 1024);
      q->set_params(map);
    }
    size_t at = 0;
    for (int i = 0; i < 4; ++i, at += BLOCK) ASSERT_TRUE(same_block(p, input, at));
    // Every parameter in turn to a point inside its range, then each (for a switch) back.
    for (double point : {0.35, 0.7}) {
      for (size_t k = 0; k < row->params.size(); ++k) {
        const auto& spec = row->params[k];
        double& entry = map.at(std::string(spec.name));
        const double v = std::round(spec.min + point * (spec.max - spec.min));
        entry = spec.unit == "bool" || spec.unit == "enum" ? v : spec.min + point * (spec.max - spec.min);
        const double value = entry;
        EXPECT_NO_ALLOC(if (!p.by_value->set_param_real(uint32_t(k), value)) p.by_value->set_params(map));
        p.by_map->set_params(map);
        if (at + BLOCK > input.size()) at = 0;
        ASSERT_TRUE(same_block(p, input, at)) << spec.name << " = " << value;
        at += BLOCK;
      }
    }
    // A position outside the list is declined; the analog synth and the amp rig effect report it
    // handled and ignore it (either way nothing changes).
    EXPECT_EQ(p.by_value->set_param_real(uint32_t(row->params.size()), 0.0),
              row->id == "kavra" || row->id == "tovrin");
  }
}

}  // namespace

namespace {

// Every processor of the registry takes each of its parameters alone, by list position, once a
// whole map has set it up: only the rows its list declares control-rate (whose changes are
// rebuilt on the main thread) are left to the whole map.
TEST(ParamChange, EveryProcessorTakesEachParameterAloneByPosition) {
  size_t processors = 0;
  for (const plenvor::dsp::BuiltinInfo* row : plenvor::dsp::builtin_rows()) {
    SCOPED_TRACE(std::string(row->id));
    plenvor::dsp::ProcessorBox p = plenvor::dsp::create(row->id);
    ASSERT_TRUE(p);
    ++processors;
    ParamMap map = plenvor::dsp::default_params(row->id);
    if (map.empty()) map = plenvor::dsp::defaults_of(row->params);
    p->prepare(SR, 1024);
    p->set_params(map);
    for (size_t k = 0; k < row->params.size(); ++k) {
      const auto& spec = row->params[k];
      const bool control = spec.rate == plenvor::dsp::ParamRate::Control;
      EXPECT_EQ(p->set_param_real(uint32_t(k), spec.max), !control) << spec.name;
    }
  }
  EXPECT_EQ(processors, 46u);
}

}  // namespace
