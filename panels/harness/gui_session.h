// A GUI session without a window, for tests and for looking at panels: one themed GUI context,
// frames at a fixed step, scripted input (moves, presses, drags, wheel, keys, text) and the
// panel's drawing inside a window that fills the display.
#pragma once

#include <functional>
#include <string_view>

#include <imgui.h>

#include "ui/context.h"
#include "ui/input.h"

namespace plenvor::panels::harness {

using Draw = std::function<void(ui::Ui&)>;

class Session {
 public:
  explicit Session(ImVec2 size = {480, 320}, float scale = 1);

  ui::Context& cx() { return cx_; }
  ImVec2 size() const { return size_; }
  float scale() const { return scale_; }
  // Pixels per point from the next frame on, as when a window moves to another screen.
  void set_scale(float scale) { scale_ = scale; }

  // Runs one frame of `dt` seconds with the input queued so far (what the queue releases for
  // this frame) and returns its draw data.
  ImDrawData* frame(const Draw& draw, float dt = 1.0f / 60.0f);
  // Frames until the input queue is empty, then one more.
  void settle(const Draw& draw);

  // Scripted input; each call queues events, which the next frames take.
  void move(ImVec2 p) { cx_.input.push(ui::PointerMoved{p.x, p.y}); }
  void press(ui::Button b = ui::Button::Primary) { cx_.input.push(ui::ButtonEvent{b, true}); }
  void release(ui::Button b = ui::Button::Primary) { cx_.input.push(ui::ButtonEvent{b, false}); }
  void click(ImVec2 p) { move(p), press(), release(); }
  void wheel(float dy, float dx = 0) { cx_.input.push(ui::WheelEvent{dx, dy}); }
  void key(ui::Key k, bool down) { cx_.input.push(ui::KeyEvent{k, down}); }
  void tap(ui::Key k) { key(k, true), key(k, false); }
  void type(std::string_view utf8) { cx_.input.push(ui::TextEvent{std::string(utf8)}); }
  void modifiers(ui::Modifiers m) { cx_.input.push(ui::ModifiersEvent{m}); }

  // A drag from `from` to `to` with one pointer move per frame over `steps` frames, then the
  // release on the frame after.
  void drag(ImVec2 from, ImVec2 to, int steps, const Draw& draw);

 private:
  ui::Context cx_;
  ImVec2 size_;
  float scale_;
};

}  // namespace plenvor::panels::harness
