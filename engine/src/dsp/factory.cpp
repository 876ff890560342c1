/*
 * Finds an id's row in the registry and calls its maker or prebuild hook, after asking a test hook
 * if one is set. The hooks are atomic pointers, stored with release and loaded with acquire.
 */
#include "dsp/factory.h"

#include <atomic>

#include "dsp/registry.h"
#include "dsp/row_traits.h"

namespace plenvor::dsp {
namespace {
std::atomic<Maker> test_maker{nullptr};
std::atomic<Prebuilder> test_prebuilder{nullptr};
}  // namespace

void set_test_maker(Maker maker) { test_maker.store(maker, std::memory_order_release); }

ProcessorBox create(std::string_view id) {
  // A null answer from the test maker passes the id on to the registry.
  if (Maker m = test_maker.load(std::memory_order_acquire))
    if (ProcessorBox p = m(id)) return p;
  const BuiltinInfo* row = exact_row(id);
  return row && row->make ? row->make() : nullptr;
}

// Does not ask the test maker, so only registry rows can answer.
ProcessorBox create_in(std::string_view module, std::string_view id) {
  const BuiltinInfo* row = exact_row(id);
  return row && row->module == module && row->make ? row->make() : nullptr;
}

void set_test_prebuilder(Prebuilder prebuilder) {
  test_prebuilder.store(prebuilder, std::memory_order_release);
}

std::unique_ptr<Prebuilt> prebuild(std::string_view id, const ParamMap& params,
                                   std::optional<std::string_view> state) {
  if (Prebuilder p = test_prebuilder.load(std::memory_order_acquire))
    if (auto object = p(id, params, state)) return object;
  const BuiltinInfo* row = exact_row(id);
  if (!row || !row->traits || !row->traits->prebuild) return nullptr;
  return row->traits->prebuild(params, state);
}

}  // namespace plenvor::dsp
