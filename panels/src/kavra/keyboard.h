// A piano keyboard picture lighting the one key that sounds. Paints only; takes no input.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::kavra {

// Whether the key (MIDI number, negative too) is a black key.
bool is_black_key(int key);

// Keys low..high (MIDI numbers, inclusive); `note` is lit in `colour` when `lit` and in range.
void keyboard(ui::Ui& ui, const ImRect& rect, int low, int high, bool lit, int note, theme::Rgba colour);

}  // namespace plenvor::panels::kavra
