/*
 * Collects the factory tables chosen by a parameter map and copies the list into a fresh snapshot
 * each time one is boxed, so later changes to the list never reach a snapshot already handed over.
 */
#include "dsp/ulvo/kept.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "dsp/handover.h"

namespace plenvor::dsp::ulvo {

void TableKeeper::keep(const ParamMap& params) {
  for (const char* name : {"osc1_table", "osc2_table", "osc3_table"}) {
    auto it = params.find(name);
    const double v = it == params.end() ? 0.0 : it->second;
    // Written as a negated comparison so that NaN also lands in the skip; 159.4 still rounds to
    // table 159, while 159.5 would round to 160.
    if (!(v < static_cast<double>(tables::FACTORY_TABLES) - 0.5)) continue;  // user slots, NaN
    const unsigned i = static_cast<unsigned>(std::max(std::round(v), 0.0));
    TableRef table = tables::get(i);
    const bool kept = std::any_of(list_.begin(), list_.end(), [&](const Entry& e) { return e.table == table; });
    if (!kept) list_.push_back({i, std::move(table)});
  }
  while (list_.size() > KeptTables::LIMIT) list_.pop_front();
}

std::unique_ptr<Prebuilt> TableKeeper::box() const {
  auto set = std::make_unique<KeptTables>();
  for (const Entry& e : list_) {
    set->factory[set->count] = e.table;
    set->index[set->count] = static_cast<uint16_t>(e.index);
    ++set->count;
  }
  return hand_over(std::move(set));
}

bool TableKeeper::holds(unsigned index) const {
  return std::any_of(list_.begin(), list_.end(), [&](const Entry& e) { return e.index == index; });
}

}  // namespace plenvor::dsp::ulvo
