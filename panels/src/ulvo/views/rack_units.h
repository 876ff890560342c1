// The effects rack as the views see it: the 17 units, their parameter blocks and the chain order
// read from the host.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "dsp/ulvo/fx/rack.h"
#include "host/panel_host.h"

namespace plenvor::panels::ulvo {

inline constexpr size_t UNITS = 17;
inline constexpr size_t RACK_BASE = 362;
// Each unit's first row, as an offset from RACK_BASE; the last entry ends the last block.
inline constexpr std::array<size_t, UNITS + 1> UNIT_OFFSETS = {0,  8,  14, 21, 29,  36,  45,  55,  66,
                                                              74, 86, 91, 98, 105, 112, 115, 125, 133};
using Order = dsp::ulvo::fx::Order;

inline size_t on_row(size_t unit) { return RACK_BASE + UNIT_OFFSETS[unit]; }
inline size_t pos_row(size_t unit) { return on_row(unit) + 1; }
bool unit_on(host::PanelHost& host, size_t unit);
// The chain order from the units' position values, ties in unit order.
Order chain_order(host::PanelHost& host);
// The unit's "fx_<name>_mix" row; none for eq and tape.
std::optional<size_t> mix_row(size_t unit);

}  // namespace plenvor::panels::ulvo
