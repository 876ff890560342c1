// Wavetables for a synthesizer on the audio thread. The main thread builds every factory table
// the instance selects (`TableKeeper`, at most 12, oldest dropped first) and hands the processor
// a `KeptTables` snapshot through dsp/handover.h; the processor only looks tables up in it. A
// snapshot it replaces goes back in the same box and is freed on the main thread; a table an
// oscillator still plays that the new snapshot lacks moves into the new one's `held` places, so
// that nothing the audio thread reads is ever freed under it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "dsp/params.h"
#include "dsp/processor.h"
#include "dsp/ulvo/tables.h"

namespace plenvor::dsp::ulvo {

using TableRef = std::shared_ptr<const tables::Table>;

struct KeptTables {
  static constexpr size_t LIMIT = 12;
  static constexpr size_t HELD = 4;

  std::array<TableRef, LIMIT> factory{};
  std::array<uint16_t, LIMIT> index{};
  size_t count = 0;
  std::array<TableRef, HELD> held{};

  // [any thread] The kept factory table of that index, or null. Allocation-free.
  const tables::Table* find(unsigned i) const {
    for (size_t k = 0; k < count; ++k)
      if (index[k] == i) return factory[k].get();
    return nullptr;
  }
  // [any thread] The reference that keeps `table` alive in this snapshot, or null.
  TableRef* owner_of(const tables::Table* table) {
    for (size_t k = 0; k < count; ++k)
      if (factory[k].get() == table) return &factory[k];
    for (TableRef& h : held)
      if (h.get() == table) return &h;
    return nullptr;
  }
};

// [main-thread] The factory tables an instance selected lately, in order of first use.
class TableKeeper {
 public:
  // For osc1_table to osc3_table of the map in order: the value rounded, at least 0; below 160
  // the factory table is fetched (built on a miss) and appended unless already kept. Then the
  // oldest are dropped while more than 12 are kept.
  void keep(const ParamMap& params);
  // A snapshot of the kept tables in a box for the prebuilt ring.
  std::unique_ptr<Prebuilt> box() const;
  size_t size() const { return list_.size(); }
  bool holds(unsigned index) const;

 private:
  struct Entry {
    unsigned index;
    TableRef table;
  };
  std::deque<Entry> list_;
};

}  // namespace plenvor::dsp::ulvo
