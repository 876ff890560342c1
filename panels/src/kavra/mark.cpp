// The flame logo.
#include "kavra/kit.h"

namespace plenvor::panels::kavra {

void mark(ImDrawList* painter, const ImRect& rect) {
  const float s = std::min(rect.GetWidth(), rect.GetHeight());
  painter->AddCircle(rect.GetCenter(), 0.455f * s, theme::to_im(theme::rgb(0xFF, 0xA7, 0x7E)), 0, 1);
}

}  // namespace plenvor::panels::kavra
