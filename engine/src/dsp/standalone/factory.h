// The rack units offered as effects of their own, by registry id.
#pragma once

#include <memory>
#include <string_view>

#include "dsp/processor.h"
#include "dsp/ulvo/fx/standalone.h"

namespace plenvor::dsp::standalone {

// The stand-alone effect for `id` (exact, case-sensitive) in its default state, or null.
ProcessorBox create(std::string_view id);

// The maker of a registry row: the rack unit U alone, on its own parameter list.
template <class U, const auto& PARAMS>
ProcessorBox make_standalone() {
  return std::make_unique<ulvo::fx::Standalone>(std::make_unique<U>(), PARAMS);
}

}  // namespace plenvor::dsp::standalone
