/*
 * Draws the well first, the name centred in it next and the frame last, so the frame lies over
 * both.
 */
#include "ulvo/views/display_slot.h"

#include "ulvo/style/paint.h"

namespace plenvor::panels::ulvo {

void display_slot(ui::Ui& ui, const ImRect& rect, std::string_view name) {
  style::well(ui.painter, rect);
  style::spaced(ui.cx, ui.painter, style::CENTRED, name, style::DIM, rect.GetCenter(), style::CAPS_SIZE, style::CAPS_SPACING);
  style::well_frame(ui.painter, rect);
}

}  // namespace plenvor::panels::ulvo
