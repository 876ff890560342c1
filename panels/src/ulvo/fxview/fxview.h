// Pieces of the FX view shared by its files: the units' descriptions, sending a new chain order
// and the open unit's card.
#pragma once

#include <array>
#include <string_view>

#include "ulvo/views.h"
#include "ulvo/views/rack_units.h"

namespace plenvor::panels::ulvo {

inline constexpr std::array<std::string_view, UNITS> UNIT_ABOUT = {
    "Drive into one of ten shapes, from soft tape to fold and bit crush",
    "A post filter with its own drive: the classic sweep after the synth",
    "Detuned delayed copies, for width and shimmer",
    "Moving notches: the swirl",
    "A short swept comb: the jet",
    "Low, mid and high shaping",
    "Glue or squash; multiband for the big upward sound",
    "Echoes in time with the song, ping-pong optional",
    "Room to hall to endless",
    "A reverb that climbs: pitched-up feedback in the tail",
    "Wide, still stereo from short modulated delays",
    "Frequency shift or ring modulation: metallic and off the grid",
    "Tuned strings that ring along with the notes",
    "Rhythmic chops from a pattern",
    "Wow, flutter and saturation of an old machine",
    "An envelope-following wah",
    "Sidechain-style ducking in time, or from a real key"};

// One "synth_patch" with every unit's name in the new order.
void send_order(const ViewArgs& v, const Order& order);
// The card of the unit at chain position `position` of `order`, over v.rect.
void unit_card(const ViewArgs& v, const Order& order, size_t position);

}  // namespace plenvor::panels::ulvo
