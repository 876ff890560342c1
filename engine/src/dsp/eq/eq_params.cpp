#include "dsp/eq/eq_params.h"

#include <algorithm>
#include <cstdint>

namespace plenvor::dsp::eq {
namespace {

// The list's positions in the byte-wise order of their names, the order a map iterates in.
consteval std::array<uint16_t, PARAM_COUNT> by_name() {
  std::array<uint16_t, PARAM_COUNT> order{};
  for (size_t i = 0; i < PARAM_COUNT; ++i) order[i] = static_cast<uint16_t>(i);
  std::sort(order.begin(), order.end(),
            [](uint16_t a, uint16_t b) { return EQ_PARAMS[a].name < EQ_PARAMS[b].name; });
  return order;
}

constexpr std::array<uint16_t, PARAM_COUNT> BY_NAME = by_name();

}  // namespace

// Both sequences are sorted by name, so one walk over each pairs every entry with its parameter.
void read_params(const ParamMap& map, ParamArray& values) {
  for (size_t i = 0; i < PARAM_COUNT; ++i) values[i] = EQ_PARAMS[i].def;
  size_t at = 0;
  for (const auto& [name, value] : map) {
    int order = 0;
    while (at < PARAM_COUNT && (order = EQ_PARAMS[BY_NAME[at]].name.compare(name)) < 0) ++at;
    if (at == PARAM_COUNT) break;
    if (order == 0) values[BY_NAME[at]] = value;
  }
}

}  // namespace plenvor::dsp::eq
