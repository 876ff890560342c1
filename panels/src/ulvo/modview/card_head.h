// The head shared by the envelope and LFO cards: four tabs with live levels and a note of where
// the selected unit is routed.
#pragma once

#include <string>

#include "ulvo/style/palette.h"
#include "ulvo/views.h"

namespace plenvor::panels::ulvo {

// "→ " and the destinations of every row from `source`, in row order, upper-cased; "NOT ROUTED YET"
// when there is none.
std::string routing_note(const Live& live, uint32_t source);

// Draws the card frame and head for tab index `tab` (stored back on a pick); `env` picks the
// envelope card's labels and widths. Answers the card's inner rectangle.
ImRect card_head(const ViewArgs& v, bool env, size_t& tab, style::Rgba accent);

}  // namespace plenvor::panels::ulvo
