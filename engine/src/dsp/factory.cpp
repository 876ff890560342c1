#include "dsp/factory.h"

#include <atomic>

#include "dsp/builtin/compressor.h"
#include "dsp/builtin/deesser.h"
#include "dsp/builtin/gate.h"
#include "dsp/more/multiband.h"

namespace plenvor::dsp {
namespace {
std::atomic<Maker> test_maker{nullptr};
std::atomic<Prebuilder> test_prebuilder{nullptr};
}  // namespace

void set_test_maker(Maker maker) { test_maker.store(maker, std::memory_order_release); }

// Each processor joins this table when its module lands; ids not built yet give no processor.
ProcessorBox create(std::string_view id) {
  if (Maker m = test_maker.load(std::memory_order_acquire))
    if (ProcessorBox p = m(id)) return p;
  if (id == "gate") return std::make_unique<builtin::Gate>();
  if (id == "deesser") return std::make_unique<builtin::DeEsser>();
  if (id == "multiband") return std::make_unique<more::Multiband>();
  if (id == "compressor") return std::make_unique<builtin::Compressor>();
  return nullptr;
}

void set_test_prebuilder(Prebuilder prebuilder) {
  test_prebuilder.store(prebuilder, std::memory_order_release);
}

std::unique_ptr<Prebuilt> prebuild(std::string_view id, const ParamMap& params,
                                   std::optional<std::string_view> state) {
  if (Prebuilder p = test_prebuilder.load(std::memory_order_acquire))
    if (auto object = p(id, params, state)) return object;
  // The chord instrument's tables are built here once it exists.
  return nullptr;
}

}  // namespace plenvor::dsp
