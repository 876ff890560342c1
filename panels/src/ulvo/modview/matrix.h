// The modulation matrix's list geometry and the overlay of a dragged source chip.
#pragma once

#include <cstddef>

#include "ui/context.h"
#include "ulvo/state.h"

namespace plenvor::panels::ulvo {

// The list's scroll for `rows` rows of 28 points in a list `list_height` high: the offset held to
// 0..max, and the scroll bar's thumb (height and top within the list; both 0 without a bar).
struct MatrixScroll {
  float max = 0, offset = 0, thumb = 0, thumb_top = 0;
};
MatrixScroll matrix_scroll(size_t rows, float list_height, float scroll);

// The line from the chip to the pointer while a source is dragged; drawn after the body.
void source_drag_overlay(ui::Ui& ui, const UlvoState& state);

}  // namespace plenvor::panels::ulvo
