#include "kavra/keyboard.h"

#include <string>

#include "kit/paint.h"

namespace plenvor::panels::kavra {

void keyboard(ui::Ui&, const ImRect&, int, int, bool, int, theme::Rgba) {}

}  // namespace plenvor::panels::kavra
