#include "dsp/factory.h"

#include <atomic>

#include "dsp/builtin/factory.h"
#include "dsp/chop/factory.h"
#include "dsp/classic/factory.h"
#include "dsp/click/factory.h"
#include "dsp/color/factory.h"
#include "dsp/color/saturator/factory.h"
#include "dsp/drums/factory.h"
#include "dsp/eq/factory.h"
#include "dsp/kavra/factory.h"
#include "dsp/modfx/factory.h"
#include "dsp/more/factory.h"
#include "dsp/sampled/factory.h"
#include "dsp/space/factory.h"
#include "dsp/standalone/factory.h"
#include "dsp/synth/factory.h"
#include "dsp/tune/factory.h"
#include "dsp/ulvo/factory.h"
#include "dsp/vocal_rhythm/factory.h"
#include "dsp/vocoder/factory.h"
#include "dsp/lindell/factory.h"
#include "dsp/tovrin/rig/factory.h"
#include "dsp/tonnell/sampler/factory.h"

namespace plenvor::dsp {
namespace {
std::atomic<Maker> test_maker{nullptr};

// Asked in this order; each module's ids are its own, so the first answer is the only one. The
// stand-alone rack effects close the chain. One module a line, so additions merge.
// clang-format off
constexpr Maker MODULES[] = {builtin::create,
                             classic::create,
                             eq::create,
                             more::create,
                             space::create,
                             modfx::create,
                             tune::create,
                             vocoder::create,
                             synth::create,
                             ulvo::create,
                             drums::create,
                             kavra::create,
                             chop::create,
                             sampled::create,
                             click::create,
                             color::create,
                             color::saturator::create,
                             vocal_rhythm::create,
                             tovrin::rig::create,
                             lindell::proc::create,
                             tonnell::create,
                             standalone::create};
// clang-format on
// The processors that build heavy state off the audio thread, asked in the same way.
constexpr Prebuilder PREBUILDERS[] = {lindell::proc::prebuild_for};
std::atomic<Prebuilder> test_prebuilder{nullptr};
}  // namespace

void set_test_maker(Maker maker) { test_maker.store(maker, std::memory_order_release); }

ProcessorBox create(std::string_view id) {
  if (Maker m = test_maker.load(std::memory_order_acquire))
    if (ProcessorBox p = m(id)) return p;
  for (Maker module : MODULES)
    if (ProcessorBox p = module(id)) return p;
  return nullptr;
}

void set_test_prebuilder(Prebuilder prebuilder) {
  test_prebuilder.store(prebuilder, std::memory_order_release);
}

std::unique_ptr<Prebuilt> prebuild(std::string_view id, const ParamMap& params,
                                   std::optional<std::string_view> state) {
  if (Prebuilder p = test_prebuilder.load(std::memory_order_acquire))
    if (auto object = p(id, params, state)) return object;
  for (Prebuilder module : PREBUILDERS)
    if (auto object = module(id, params, state)) return object;
  return nullptr;
}

}  // namespace plenvor::dsp
