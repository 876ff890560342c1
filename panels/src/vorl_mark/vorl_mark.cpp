/*
 * Hands the compiled-in picture to the shared PNG painter, named "vorl-mark".
 */
#include "vorl_mark/vorl_mark.h"

namespace plenvor::panels::vorl_mark {

void paint(ImDrawList* painter, const ImRect& rect) { marks::paint_png(painter, rect, "vorl-mark", png_bytes()); }

}  // namespace plenvor::panels::vorl_mark
