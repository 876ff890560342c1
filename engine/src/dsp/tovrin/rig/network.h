// The runtime of a rig that plays a capture network or a learned network: two amp channels, each
// with its own copy of the network and the cabinet, at the network's rate, behind a resampling
// bridge per channel when the host runs at another rate. Built whole off the audio thread.
// `render` plays a whole signal through a rig offline.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "dsp/tovrin/rig/chan.h"
#include "tovrin/neural/infer/bridge.h"
#include "tovrin/rig_record.h"

namespace plenvor::tovrin::rig {

struct LearnedRt {
  std::vector<Chan> chans;                          // left, right
  std::vector<neural::infer::Bridge> bridges;       // none, or left and right
  float net_rate = 48000.0f;

  // [main-thread] The runtime of a rig at a host rate, or none for a parametric rig and for a
  // network that does not build. A capture wins over a learned network in the same rig.
  static std::unique_ptr<LearnedRt> make(const Rig& rig, float host_rate);

  // Host samples of delay the bridges add (0 without bridges).
  uint32_t latency() const { return bridges.empty() ? 0 : static_cast<uint32_t>(bridges[0].latency()); }
  // Both channels back to their settled state, both bridges emptied.
  void clear(bool forget);
};

// The knob values `render` takes: the processor's first nine parameters in index order.
inline constexpr size_t RENDER_KNOBS = 9;

// The input played through the rig at `rate` with the knob values: always as many samples as
// came in, a bridge's delay removed. Allocates; any thread.
std::vector<float> render(const Rig& rig, std::span<const float, RENDER_KNOBS> knobs, std::span<const float> x,
                          float rate);

}  // namespace plenvor::tovrin::rig
