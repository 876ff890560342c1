// Input for one GUI context as a queue of events. Dear ImGui 1.86 reads input as per-frame state,
// so a press and a release that arrive between two frames would cancel out, and a press followed
// by a move would land where the move ended; the queue hands it at most one transition of each
// pointer button and each key per frame, no move after a button's transition, and keeps the rest
// for the frames that follow.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <variant>

#include <imgui.h>

namespace plenvor::panels::ui {

enum class Button : uint8_t { Primary, Secondary, Middle };

// The keys the toolkit's widgets use; each is mapped onto one of Dear ImGui's key slots.
enum class Key : uint8_t {
  Tab,
  Left,
  Right,
  Up,
  Down,
  PageUp,
  PageDown,
  Home,
  End,
  Insert,
  Delete,
  Backspace,
  Space,
  Enter,
  Escape,
  KeypadEnter,
  A,
  C,
  V,
  X,
  Y,
  Z,
  Count
};

struct Modifiers {
  bool shift = false, ctrl = false, alt = false, super = false;
  bool operator==(const Modifiers&) const = default;
};

struct PointerMoved {
  float x, y;
};
struct PointerLeft {};
struct ButtonEvent {
  Button button;
  bool down;
};
struct WheelEvent {
  float dx, dy;
};  // in lines; positive dy scrolls up

// Widgets that read the wheel as a distance see this many points per notch (line) of scrolling.
inline constexpr float POINTS_PER_NOTCH = 50;
// This frame's vertical scrolling in points, positive upwards.
float scroll_points(const ImGuiIO& io);
struct KeyEvent {
  Key key;
  bool down;
};
struct TextEvent {
  std::string utf8;
};
struct ModifiersEvent {
  Modifiers mods;
};

using Event =
    std::variant<PointerMoved, PointerLeft, ButtonEvent, WheelEvent, KeyEvent, TextEvent, ModifiersEvent>;

class InputQueue {
 public:
  void push(Event e) { events_.push_back(std::move(e)); }
  bool empty() const { return events_.empty(); }
  size_t pending() const { return events_.size(); }

  // Applies the events of one frame to `io`, stopping before the second transition of any button
  // or key and before a move that follows a button's transition; called right before the frame
  // starts.
  void feed(ImGuiIO& io);

  // Points Dear ImGui's key map at the slots `feed` writes.
  static void map_keys(ImGuiIO& io);

 private:
  std::deque<Event> events_;
};

}  // namespace plenvor::panels::ui
