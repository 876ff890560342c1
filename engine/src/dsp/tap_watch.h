// What one reader looked at in taps, so that it can ask later, cheaply, whether any of it changed:
// an editor records what its frame's panel read (the rings it read, with their counts, and the
// meters, with their values) and runs its next frame only when some of that moved. A trace the
// panel does not show, or a meter that stands still, then costs the editor nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/tap.h"

namespace plenvor::dsp {

class TapWatch {
 public:
  static constexpr size_t MAX_RINGS = 32;

  // Records the reads made on this thread while it lives (one at a time), in place of what the
  // watch held before.
  class Look {
   public:
    explicit Look(TapWatch& watch);
    ~Look();
    Look(const Look&) = delete;
    Look& operator=(const Look&) = delete;

   private:
    TapWatch* previous_;
  };

  // Whether a ring read has been written since, or a meter read holds another value. The taps
  // read must still exist. A watch that saw more rings than it keeps always answers yes.
  bool moved() const;

 private:
  friend void watch_ring(TapWatch& watch, const TapRing& ring);
  friend void watch_meter(TapWatch& watch, const FxTap& tap, size_t slot, float value);
  void clear();

  struct SeenRing {
    const TapRing* ring = nullptr;
    uint64_t count = 0;
  };
  struct SeenMeter {
    const FxTap* tap = nullptr;
    uint32_t slot = 0;
    float value = 0;
  };
  std::array<SeenRing, MAX_RINGS> rings_{};
  std::array<SeenMeter, FxTap::METERS> meters_{};
  size_t ring_count_ = 0, meter_count_ = 0;
  bool overflow_ = false;
};

}  // namespace plenvor::dsp
