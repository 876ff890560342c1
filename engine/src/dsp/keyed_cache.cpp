/*
 * Sorts its own copy by last use, newest first; when `idle` holds `keep` pairs or fewer, no key is
 * returned.
 */
#include "dsp/keyed_cache.h"

#include <algorithm>

namespace plenvor::dsp {

std::vector<uint64_t> keys_past_newest(std::vector<std::pair<uint64_t, uint64_t>> idle, size_t keep) {
  std::stable_sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<uint64_t> past;
  for (size_t i = keep; i < idle.size(); ++i) past.push_back(idle[i].second);
  return past;
}

}  // namespace plenvor::dsp
