/*
 * Hands queued input events to Dear ImGui's IO state, a frame's worth at a time. `map_keys` tells
 * the GUI which slot holds which key, and `feed` writes those slots along with the pointer, wheel,
 * text and modifiers. `feed` takes events in order and stops at the first one that would hide an
 * earlier change from the frame; that event and all behind it stay queued for the next call.
 */
#include "ui/input.h"

#include <array>
#include <cfloat>

namespace plenvor::panels::ui {

namespace {

constexpr int KEY_COUNT = static_cast<int>(Key::Count);

// Our keys occupy the first slots of io.KeysDown.
int slot(Key k) { return static_cast<int>(k); }

// Joins lambdas into one visitor for `std::visit`. An event type added to the variant without a
// lambda here does not compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

void InputQueue::map_keys(ImGuiIO& io) {
  // Each key before `Key::Count` stands here once. A new key needs a pair too, or the GUI will not
  // find it by its `ImGuiKey` name.
  const std::pair<ImGuiKey, Key> pairs[] = {{ImGuiKey_Tab, Key::Tab},
                                            {ImGuiKey_LeftArrow, Key::Left},
                                            {ImGuiKey_RightArrow, Key::Right},
                                            {ImGuiKey_UpArrow, Key::Up},
                                            {ImGuiKey_DownArrow, Key::Down},
                                            {ImGuiKey_PageUp, Key::PageUp},
                                            {ImGuiKey_PageDown, Key::PageDown},
                                            {ImGuiKey_Home, Key::Home},
                                            {ImGuiKey_End, Key::End},
                                            {ImGuiKey_Insert, Key::Insert},
                                            {ImGuiKey_Delete, Key::Delete},
                                            {ImGuiKey_Backspace, Key::Backspace},
                                            {ImGuiKey_Space, Key::Space},
                                            {ImGuiKey_Enter, Key::Enter},
                                            {ImGuiKey_Escape, Key::Escape},
                                            {ImGuiKey_KeyPadEnter, Key::KeypadEnter},
                                            {ImGuiKey_A, Key::A},
                                            {ImGuiKey_C, Key::C},
                                            {ImGuiKey_V, Key::V},
                                            {ImGuiKey_X, Key::X},
                                            {ImGuiKey_Y, Key::Y},
                                            {ImGuiKey_Z, Key::Z}};
  for (const auto& [im, ours] : pairs) io.KeyMap[im] = slot(ours);
}

// Press, release and move queued together take three calls: the first applies the press and stops
// at the release, the second applies the release and stops at the move, the third moves the
// pointer.
void InputQueue::feed(ImGuiIO& io) {
  std::array<bool, 3> button_moved{};
  std::array<bool, KEY_COUNT> key_moved{};
  // The pointer's position in a frame is where a button changed: a move after the change waits.
  const auto pointer_held = [&] { return button_moved[0] || button_moved[1] || button_moved[2]; };
  // Wheel events add up within a call, so the sums start from zero.
  io.MouseWheel = 0;
  io.MouseWheelH = 0;
  while (!events_.empty()) {
    bool stop = false;
    std::visit(Overloaded{
                   [&](const PointerMoved& m) {
                     if (pointer_held()) {
                       stop = true;
                       return;
                     }
                     io.MousePos = ImVec2(m.x, m.y);
                   },
                   [&](const PointerLeft&) {
                     // Leaving counts as a move: it would take the pointer off the control whose
                     // button just changed.
                     if (pointer_held()) {
                       stop = true;
                       return;
                     }
                     io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
                   },
                   [&](const ButtonEvent& b) {
                     // The order of `Button` matches Dear ImGui's button indices: left 0, right 1,
                     // middle 2.
                     const int i = static_cast<int>(b.button);
                     if (io.MouseDown[i] == b.down) return;  // no transition: nothing to keep apart
                     if (button_moved[i]) {
                       stop = true;
                       return;
                     }
                     button_moved[i] = true;
                     io.MouseDown[i] = b.down;
                   },
                   [&](const WheelEvent& w) {
                     io.MouseWheelH += w.dx;
                     io.MouseWheel += w.dy;
                   },
                   [&](const KeyEvent& k) {
                     const int i = slot(k.key);
                     // A repeated "down" from the platform changes nothing and is dropped without
                     // using up the key's one transition. Dear ImGui makes its own repeats from
                     // how long the key is held.
                     if (io.KeysDown[i] == k.down) return;
                     // Only the same key has to wait; different keys may change in one frame.
                     if (key_moved[i]) {
                       stop = true;
                       return;
                     }
                     key_moved[i] = true;
                     io.KeysDown[i] = k.down;
                   },
                   [&](const TextEvent& t) { io.AddInputCharactersUTF8(t.utf8.c_str()); },
                   [&](const ModifiersEvent& m) {
                     io.KeyShift = m.mods.shift;
                     io.KeyCtrl = m.mods.ctrl;
                     io.KeyAlt = m.mods.alt;
                     io.KeySuper = m.mods.super;
                   },
               },
               events_.front());
    // Leaving before the pop keeps the refused event at the front, so nothing overtakes it.
    if (stop) break;
    events_.pop_front();
  }
}

// Half a notch upwards gives 25 points.
float scroll_points(const ImGuiIO& io) { return io.MouseWheel * POINTS_PER_NOTCH; }

}  // namespace plenvor::panels::ui
