#include "dsp/tovrin/rig/factory.h"

#include "dsp/tovrin/rig/tovrin.h"

namespace plenvor::tovrin::rig {

dsp::ProcessorBox create(std::string_view id) {
  return id == "tovrin" ? std::make_unique<Tovrin>() : nullptr;
}

}  // namespace plenvor::tovrin::rig
