// The shape of a module's processor factory: a table of the ids the module builds, each with the
// function that builds its processor in the default state.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "dsp/processor.h"

namespace plenvor::dsp {

struct ModuleEntry {
  std::string_view id;
  ProcessorBox (*make)();
};

template <class P>
ProcessorBox make_processor() {
  return std::make_unique<P>();
}

// The processor of the entry whose id equals `id` (exact, case-sensitive), or null.
inline ProcessorBox create_from(std::span<const ModuleEntry> entries, std::string_view id) {
  for (const ModuleEntry& e : entries)
    if (e.id == id) return e.make();
  return nullptr;
}

}  // namespace plenvor::dsp
