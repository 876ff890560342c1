/*
 * Folds the saved-state revision, the sample rate, each parameter value, the transport and the
 * tap's address into one 64-bit number, so that two moments are compared without keeping the old
 * values.
 */
#include "gui/editor/frame_watch.h"

#include <bit>

namespace plenvor::clap::gui {
namespace {

// One step of a multiply-xorshift mix: every input bit reaches every output bit.
uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 33);
}

// Works on the bit pattern, so 0.0 and -0.0 count as different.
uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

}  // namespace

uint64_t frame_inputs(const Instance& instance, const dsp::FxTap* tap) {
  const Shared& shared = *instance.shared;
  uint64_t h = mix(instance.state_revision, bits(instance.sample_rate));
  for (size_t i = 0; i < shared.value_count(); ++i) h = mix(h, shared.values[i].load(std::memory_order_relaxed));
  h = mix(h, bits(shared.tempo.load(std::memory_order_relaxed)));
  h = mix(h, bits(shared.position.load(std::memory_order_relaxed)));
  h = mix(h, shared.playing.load(std::memory_order_relaxed));
  // Only the address is mixed in; the tap is not read.
  return mix(h, reinterpret_cast<uintptr_t>(tap));
}

}  // namespace plenvor::clap::gui
