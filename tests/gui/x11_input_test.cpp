// What X11 input means to the editor: keys, modifiers, typed text and dropped file lists.
#include <gtest/gtest.h>

#include "gui/x11/keys.h"
#include "gui/x11/uri_list.h"

// X's macros after everything else.
#include <X11/X.h>
#include <X11/keysym.h>

namespace plenvor::clap::gui::x11 {
namespace {

using panels::ui::Key;

// Shifted and unshifted keysyms must land on one key: XK_a and XK_A both give Key::A, and
// XK_ISO_Left_Tab, which X sends for Shift+Tab, gives Key::Tab. Keysyms without a GUI key, even a
// plain letter such as b, give nullopt.
TEST(X11Keys, KeysymsMapOntoTheGuiKeys) {
  const std::pair<unsigned long, std::optional<Key>> cases[] = {
      {XK_Return, Key::Enter},
      {XK_KP_Enter, Key::KeypadEnter},
      {XK_BackSpace, Key::Backspace},
      {XK_Delete, Key::Delete},
      {XK_Tab, Key::Tab},
      {XK_ISO_Left_Tab, Key::Tab},
      {XK_Left, Key::Left},
      {XK_KP_Up, Key::Up},
      {XK_Escape, Key::Escape},
      {XK_a, Key::A},
      {XK_A, Key::A},
      {XK_z, Key::Z},
      {XK_b, std::nullopt},
      {XK_F1, std::nullopt},
      {XK_eacute, std::nullopt},
  };
  for (const auto& [sym, key] : cases) EXPECT_EQ(key_of(sym), key) << sym;
}

TEST(X11Keys, ModifiersFromTheEventState) {
  EXPECT_EQ(modifiers_of(ShiftMask | Mod4Mask), (panels::ui::Modifiers{true, false, false, true}));
  // Caps Lock (LockMask) sets no modifier, so only the Control and Mod1 flags come out true.
  EXPECT_EQ(modifiers_of(ControlMask | Mod1Mask | LockMask),
            (panels::ui::Modifiers{false, true, true, false}));
  EXPECT_EQ(modifiers_of(0), panels::ui::Modifiers{});
}

TEST(X11Keys, TypedTextLosesControlCharacters) {
  EXPECT_EQ(typed_text("a"), "a");
  EXPECT_EQ(typed_text("\xC3\xA9"), "\xC3\xA9");  // é stays
  EXPECT_EQ(typed_text("\r\t\x1B\x7F"), "");
  // Both characters start with the byte C2, so the filter has to judge the whole UTF-8 sequence,
  // not single bytes.
  EXPECT_EQ(typed_text("x\xC2\x85y\xC2\xA0"), "xy\xC2\xA0");  // U+0085 goes, U+00A0 stays
}

TEST(X11Drops, FileUrisBecomeDecodedPaths) {
  // One bad line drops only itself. A bare LF ends a line as CRLF does, the last line needs no
  // ending, and the scheme matches in any case.
  const auto paths = file_paths(
      "# dragged from a file manager\r\n"
      "file:///home/me/Music/kick%20drum.wav\r\n"
      "file://localhost/tmp/a%2Bb.aif\r\n"
      "FILE:///tmp/caps.wav\n"
      "http://example.com/x.wav\r\n"
      "file://otherhost/tmp/remote.wav\r\n"
      "file:///tmp/bad%zzescape.wav\r\n"
      "file:///tmp/nul%00.wav\r\n"
      "file:///tmp/cut%2\r\n"
      "file:relative.wav\r\n"
      "\r\n"
      "file:///tmp/%C3%A9t%C3%A9.wav");
  // Four of the twelve lines survive, in their order; %2B decodes to a plus sign.
  EXPECT_EQ(paths, (std::vector<std::string>{"/home/me/Music/kick drum.wav", "/tmp/a+b.aif", "/tmp/caps.wav",
                                             "/tmp/\xC3\xA9t\xC3\xA9.wav"}));
  EXPECT_TRUE(file_paths("").empty());
}

}  // namespace
}  // namespace plenvor::clap::gui::x11
