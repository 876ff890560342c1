/*
 * Runs GUI frames from a script: input goes into the context's queue, and `frame` lays one
 * borderless window over the whole display and calls the panel's drawing inside it.
 */
#include "harness/gui_session.h"

#include "theme/theme.h"

namespace plenvor::panels::harness {

Session::Session(ImVec2 size, float scale) : size_(size), scale_(scale) {
  theme::apply(cx_.fonts, cx_.imgui());
  // One empty frame makes the panel's window, so input in the first scripted frame reaches it.
  frame(nullptr);
}

ImDrawData* Session::frame(const Draw& draw, float dt) {
  cx_.begin_frame(dt, size_, scale_);
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(size_);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("panel", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  // `Begin` has already taken these styles for the window; popping them here keeps them from the
  // panel's own content.
  ImGui::PopStyleVar(3);
  ui::Ui ui = ui::Ui::current(cx_);
  if (draw) draw(ui);
  ImGui::End();
  return cx_.end_frame();
}

void Session::settle(const Draw& draw) {
  while (!cx_.input.empty()) frame(draw);
  // This frame draws the panel once more after the last queued input was taken.
  frame(draw);
}

void Session::drag(ImVec2 from, ImVec2 to, int steps, const Draw& draw) {
  move(from);
  press();
  frame(draw);
  // Counting from 1 ends exactly on `to`: 4 steps give t = 0.25, 0.5, 0.75, 1. With `steps` 0 the
  // pointer stays at `from`.
  for (int i = 1; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    move(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
    frame(draw);
  }
  release();
  frame(draw);
}

}  // namespace plenvor::panels::harness
