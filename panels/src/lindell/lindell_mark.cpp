/*
 * Hands the compiled-in bytes and a fixed texture name to the PNG painter.
 */
#include "lindell/lindell_mark.h"

#include "marks/png_mark.h"

namespace plenvor::panels::lindell_mark {

void paint(ImDrawList* painter, const ImRect& rect) { marks::paint_png(painter, rect, "lindell-mark", png_bytes()); }

}  // namespace plenvor::panels::lindell_mark
