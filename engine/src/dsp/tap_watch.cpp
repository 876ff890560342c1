/*
 * Notes what a reader takes from taps and later tells whether any of it changed. A Look empties
 * its watch and points `watching` at it until its destructor puts the earlier pointer back.
 * watch_ring and watch_meter fill the fixed arrays, and moved compares the entries with the
 * present state.
 */
#include "dsp/tap_watch.h"

#include <algorithm>
#include <bit>

namespace plenvor::dsp {

TapWatch::Look::Look(TapWatch& watch) : previous_(watching) {
  watch.clear();
  watching = &watch;
}

TapWatch::Look::~Look() { watching = previous_; }

void TapWatch::clear() {
  ring_count_ = meter_count_ = 0;
  overflow_ = false;
}

void watch_ring(TapWatch& w, const TapRing& ring) {
  const auto end = w.rings_.begin() + static_cast<ptrdiff_t>(w.ring_count_);
  // A repeated read keeps the first count, so a write between two reads still shows as movement.
  if (std::any_of(w.rings_.begin(), end, [&](const auto& seen) { return seen.ring == &ring; })) return;
  if (w.ring_count_ == w.rings_.size()) {
    w.overflow_ = true;
    return;
  }
  w.rings_[w.ring_count_++] = {&ring, ring.count()};
}

void watch_meter(TapWatch& w, const FxTap& tap, size_t slot, float value) {
  const auto end = w.meters_.begin() + static_cast<ptrdiff_t>(w.meter_count_);
  if (std::any_of(w.meters_.begin(), end, [&](const auto& m) { return m.tap == &tap && m.slot == slot; })) return;
  if (w.meter_count_ == w.meters_.size()) {
    w.overflow_ = true;
    return;
  }
  w.meters_[w.meter_count_++] = {&tap, static_cast<uint32_t>(slot), value};
}

bool TapWatch::moved() const {
  if (overflow_) return true;
  for (size_t i = 0; i < ring_count_; ++i)
    if (rings_[i].ring->count() != rings_[i].count) return true;
  for (size_t i = 0; i < meter_count_; ++i) {
    const SeenMeter& m = meters_[i];
    // Comparing bits lets an unchanged NaN count as still, which a float comparison would not.
    if (std::bit_cast<uint32_t>(m.tap->meter_unwatched(m.slot)) != std::bit_cast<uint32_t>(m.value)) return true;
  }
  return false;
}

}  // namespace plenvor::dsp
