// The FX view's plain logic: unit captions, the chain after a tile drop or a move, and the
// view's layout for a rectangle.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ulvo/views/rack_units.h"

namespace plenvor::panels::ulvo {

// A unit parameter's caption: "fx_" and the unit's name taken off the front, the unit endings off
// the back, spaces for underscores, in capitals ("fx_eq_mid_hz" gives "MID").
std::string unit_caption(std::string_view param, std::string_view unit);

// The order after dropping `dragged` on `target`: after it when it stood before it, else before.
Order drop_on(const Order& order, size_t dragged, size_t target);
// The order with the unit at `position` swapped with its neighbour (-1 earlier, +1 later); none
// at the chain's ends.
std::optional<Order> move_unit(const Order& order, size_t position, int direction);

struct RackLayout {
  size_t per_row = 17;
  ImRect rack;  // the tiles' card: 80 points for one row, 130 for two
  ImRect card, overview, output;  // overview empty when not drawn
};
// `also_on`: how many units besides the open one are switched on.
RackLayout rack_layout(const ImRect& rect, size_t also_on);
// The tile at chain position k inside the rack card's inner rectangle.
ImRect tile_rect(const ImRect& inner, size_t per_row, size_t k);

}  // namespace plenvor::panels::ulvo
