#include "ui/context.h"

#include <imgui_internal.h>

namespace plenvor::panels::ui {

ImGuiID hash_part(ImGuiID seed, std::string_view s) {
  const char tag = 's';
  return ImHashData(s.data(), s.size(), ImHashData(&tag, 1, seed));
}

ImGuiID hash_part(ImGuiID seed, uint64_t n) {
  const char tag = 'n';
  return ImHashData(&n, sizeof n, ImHashData(&tag, 1, seed));
}

Ui Ui::current(Context& cx) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  return Ui{cx, window->DrawList, window->IDStack.back()};
}

Context::Context() {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // editors keep no layout files
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  io.UserData = this;
  InputQueue::map_keys(io);
  if (previous) ImGui::SetCurrentContext(previous);
}

Context* Context::current() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  return g ? static_cast<Context*>(g->IO.UserData) : nullptr;
}

Context::~Context() { ImGui::DestroyContext(imgui_); }

double Context::time() const { return imgui_->Time; }

void Context::begin_frame(float dt, ImVec2 size_points, float scale) {
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
  io.DisplaySize = size_points;
  io.DisplayFramebufferScale = ImVec2(scale, scale);
  fonts.set_scale(scale);
  atlas_changed_ = fonts.rebuild_if_needed(*io.Fonts);
  if (renderer_prep_) renderer_prep_(atlas_changed_);
  input.feed(io);
  cursor_ = Cursor::Default;
  repaint_ = false;
  ImGui::NewFrame();
  if (io.MousePos.x != last_pointer_.x || io.MousePos.y != last_pointer_.y) {
    last_pointer_ = io.MousePos;
    pointer_moved_at_ = imgui_->Time;
  }
}

ImDrawData* Context::end_frame() {
  if (cursor_ == Cursor::Default) {
    switch (ImGui::GetMouseCursor()) {
      case ImGuiMouseCursor_TextInput: cursor_ = Cursor::Text; break;
      case ImGuiMouseCursor_Hand: cursor_ = Cursor::PointingHand; break;
      case ImGuiMouseCursor_ResizeEW: cursor_ = Cursor::ResizeHorizontal; break;
      case ImGuiMouseCursor_ResizeNS: cursor_ = Cursor::ResizeVertical; break;
      case ImGuiMouseCursor_ResizeAll: cursor_ = Cursor::ResizeAll; break;
      case ImGuiMouseCursor_ResizeNWSE: cursor_ = Cursor::ResizeNwse; break;
      case ImGuiMouseCursor_ResizeNESW: cursor_ = Cursor::ResizeNesw; break;
      case ImGuiMouseCursor_NotAllowed: cursor_ = Cursor::NotAllowed; break;
      case ImGuiMouseCursor_None: cursor_ = Cursor::None; break;
      default: break;
    }
  }
  ImGui::Render();
  return ImGui::GetDrawData();
}

}  // namespace plenvor::panels::ui
