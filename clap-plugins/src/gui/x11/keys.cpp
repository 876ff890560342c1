/*
 * Translates X11 key symbols, modifier masks and typed bytes into the GUI's terms. The three
 * functions are independent and keep no state, so one key press can give a key, modifiers and text
 * separately.
 */
#include "gui/x11/keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace plenvor::clap::gui::x11 {

using panels::ui::Key;

std::optional<Key> key_of(unsigned long keysym) {
  switch (keysym) {
    case XK_Tab:
    // X usually reports Shift+Tab as this symbol; Shift itself still comes from `modifiers_of`.
    case XK_ISO_Left_Tab: return Key::Tab;
    case XK_Left:
    case XK_KP_Left: return Key::Left;
    case XK_Right:
    case XK_KP_Right: return Key::Right;
    case XK_Up:
    case XK_KP_Up: return Key::Up;
    case XK_Down:
    case XK_KP_Down: return Key::Down;
    case XK_Page_Up: return Key::PageUp;
    case XK_Page_Down: return Key::PageDown;
    case XK_Home: return Key::Home;
    case XK_End: return Key::End;
    case XK_Insert: return Key::Insert;
    case XK_Delete:
    case XK_KP_Delete: return Key::Delete;
    case XK_BackSpace: return Key::Backspace;
    case XK_space: return Key::Space;
    case XK_Return: return Key::Enter;
    case XK_Escape: return Key::Escape;
    case XK_KP_Enter: return Key::KeypadEnter;
    case XK_a:
    case XK_A: return Key::A;
    case XK_c:
    case XK_C: return Key::C;
    case XK_v:
    case XK_V: return Key::V;
    case XK_x:
    case XK_X: return Key::X;
    case XK_y:
    case XK_Y: return Key::Y;
    case XK_z:
    case XK_Z: return Key::Z;
    default: return std::nullopt;
  }
}

panels::ui::Modifiers modifiers_of(unsigned state) {
  return {(state & ShiftMask) != 0, (state & ControlMask) != 0, (state & Mod1Mask) != 0,
          (state & Mod4Mask) != 0};
}

// Works on bytes: those from 0x80 up belong to longer UTF-8 sequences and are copied, except the
// two-byte control characters. "a", tab, "b" gives "ab".
std::string typed_text(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 32 || c == 127) continue;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      // Skips the second byte along with the first: C2 85 vanishes whole, while C2 A0, a no-break
      // space, is kept.
      ++i;
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

}  // namespace plenvor::clap::gui::x11
