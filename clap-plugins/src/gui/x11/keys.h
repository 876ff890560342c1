// What X11 key events mean to the GUI: keys by their keysym, held modifiers by the event's state,
// and typed text without control characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ui/input.h"

namespace plenvor::clap::gui::x11 {

// The GUI key of a keysym (letters in either case); none for keys the GUI does not name.
std::optional<panels::ui::Key> key_of(unsigned long keysym);
// Shift, Control, Alt (Mod1) and Super (Mod4) from an event's state mask.
panels::ui::Modifiers modifiers_of(unsigned state);
// The typed characters that are text: control characters (below 32 and 127 to 159) removed.
std::string typed_text(std::string_view utf8);

}  // namespace plenvor::clap::gui::x11
