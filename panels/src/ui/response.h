// What happened to one interactive rectangle this frame: the toolkit's view of Dear ImGui's
// item state, with the drag phases (started, dragging, stopped) that the drag machine reads.
#pragma once

#include <cstdint>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context.h"

namespace plenvor::panels::ui {

enum Sense : uint8_t {
  HOVER = 0,  // hover only (disabled controls)
  CLICK = 1,  // clicks and keyboard activation
  DRAG = 2,   // drags with the primary button
  CLICK_AND_DRAG = 3,
};

struct Response {
  ImGuiID id = 0;
  ImRect rect;
  bool hovered = false;
  bool held = false;          // the primary button went down on it and is still down
  bool clicked = false;       // released on it without dragging, or activated by keyboard
  bool drag_started = false;  // the primary button went down on it this frame
  bool dragged = false;       // being dragged (from the frame it started on)
  bool drag_stopped = false;  // the primary button was released this frame after a drag
  bool has_focus = false;     // keyboard focus, shown with a focus ring
};

// Registers the rectangle under the identity and reports what happened to it.
Response interact(Ui& ui, const ImRect& rect, ImGuiID id, Sense sense);

// Whether this frame's click is the second click of a double click. Call it every frame the
// control is drawn: the second press is marked when it starts a drag, and its release (the
// click) answers true once.
bool double_clicked(Ui& ui, const Response& r);

// 0..1, moving linearly toward 1 while `on` and toward 0 otherwise over `duration` seconds; the
// first call answers the target at once. Asks for more frames while it moves.
float animate_bool(Context& cx, ImGuiID id, bool on, float duration);

// Shows a tooltip for a hovered control once the pointer has rested on it for the theme's delay.
void tooltip(Ui& ui, const Response& r, std::string_view text);

}  // namespace plenvor::panels::ui
