/*
 * Runs the frames of one editor on a Dear ImGui context of its own. `begin_frame` settles the
 * display, fonts, renderer and input before Dear ImGui starts its frame; widgets then draw, ask
 * for cursors and use layers; `end_frame` settles the cursor, drops unused layers and renders. The
 * two must be called in pairs, since the flags that `layer` sets are read and cleared by them. The
 * hash functions build the widget ids from an area's id.
 */
#include "ui/context.h"

#include "ui/frame_notes.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace plenvor::panels::ui {

// The tag byte goes in first so that a text and a number with the same bytes give different ids.
// It also parts neighbouring texts: "ab", "c" differs from "a", "bc".
ImGuiID hash_part(ImGuiID seed, std::string_view s) {
  const char tag = 's';
  return ImHashData(s.data(), s.size(), ImHashData(&tag, 1, seed));
}

// The number is hashed at a fixed eight bytes, so an int 3 and a size_t 3 give the same id.
ImGuiID hash_part(ImGuiID seed, uint64_t n) {
  const char tag = 'n';
  return ImHashData(&n, sizeof n, ImHashData(&tag, 1, seed));
}

// The id is the top of the window's id stack, so an id pushed before this call changes every id
// made from the area.
Ui Ui::current(Context& cx) {
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  return Ui{cx, window->DrawList, window->IDStack.back()};
}

Context::Context() {
  // The context that was current is put back at the end, so opening one editor does not disturb
  // another. If there was none, the new one stays current.
  ImGuiContext* previous = ImGui::GetCurrentContext();
  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // editors keep no layout files
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  // Tells Dear ImGui that it may use vertex offsets in large draw lists; the renderer must apply
  // them.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  // `current` finds its way back through this pointer, so nothing else may use it.
  io.UserData = this;
  InputQueue::map_keys(io);
  if (previous) ImGui::SetCurrentContext(previous);
}

Context* Context::current() {
  ImGuiContext* g = ImGui::GetCurrentContext();
  return g ? static_cast<Context*>(g->IO.UserData) : nullptr;
}

// Members are destroyed after this body, so without the explicit clear the layers would outlive
// the context.
Context::~Context() {
  layers_.clear();  // their lists share the Dear ImGui context's data
  ImGui::DestroyContext(imgui_);
}

ImDrawList* Context::layer(ImGuiID id, uint64_t key, ImDrawList* painter, const ImRect& clip) {
  if (!keep_layers_) return painter;
  auto it = std::find_if(layers_.begin(), layers_.end(), [id](const auto& l) { return l->id() == id; });
  if (it == layers_.end()) {
    // Layers are held by pointer, so a list handed out earlier keeps its address when the vector
    // grows.
    layers_.push_back(std::make_unique<Layer>(id, ImGui::GetDrawListSharedData()));
    it = layers_.end() - 1;
  }
  Layer& l = **it;
  // A layer has one list and one clip, so a second request in the same frame is drawn directly.
  if (l.asked_) return painter;
  l.asked_ = true;
  const ImGuiIO& io = ImGui::GetIO();
  const ImVec4 clip4(clip.Min.x, clip.Min.y, clip.Max.x, clip.Max.y);
  // The quad covers the clip's whole pixels: outside the clip the layer is transparent, so
  // covering them changes nothing, and every pixel the shapes reach is shown.
  const ImVec2 s = io.DisplayFramebufferScale;
  const ImVec2 fb(io.DisplaySize.x * s.x, io.DisplaySize.y * s.y);
  // A display without size or scale gets no quad, which avoids dividing by zero below.
  if (fb.x >= 1 && fb.y >= 1 && s.x > 0 && s.y > 0) {
    // At scale 1.5 a clip from 10.5 to 20.5 covers pixels 15.75 to 30.75, widened to 15 to 31.
    const float x0 = std::floor(clip.Min.x * s.x), y0 = std::floor(clip.Min.y * s.y);
    const float x1 = std::ceil(clip.Max.x * s.x), y1 = std::ceil(clip.Max.y * s.y);
    // Texture rows run from the bottom, as the renderer draws them.
    painter->PushTextureID(l.tag());
    painter->PrimReserve(6, 4);
    painter->PrimRectUV(ImVec2(x0 / s.x, y0 / s.y), ImVec2(x1 / s.x, y1 / s.y), ImVec2(x0 / fb.x, 1 - y0 / fb.y),
                        ImVec2(x1 / fb.x, 1 - y1 / fb.y), IM_COL32_WHITE);
    painter->PopTextureID();
  }
  // The quad is already placed at this point, so a layer that is kept still shows. A changed atlas
  // forces a redraw because stored shapes hold old glyph positions.
  const bool same = l.drawn_ && l.key_ == key && !atlas_changed_ && l.size_.x == io.DisplaySize.x &&
                    l.size_.y == io.DisplaySize.y && l.scale_.x == s.x && l.scale_.y == s.y &&
                    std::memcmp(&l.clip_, &clip4, sizeof clip4) == 0;
  if (same) return nullptr;
  l.key_ = key, l.drawn_ = true, l.fresh_ = true;
  l.size_ = io.DisplaySize, l.scale_ = s, l.clip_ = clip4;
  // The reset empties the clip and texture stacks too, so both are pushed again before shapes are
  // added.
  l.list_._ResetForNewFrame();
  l.list_.PushClipRect(clip.Min, clip.Max);
  l.list_.PushTextureID(io.Fonts->TexID);
  return &l.list_;
}

double Context::time() const { return imgui_->Time; }

void Context::begin_frame(float dt, ImVec2 size_points, float scale) {
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  // Dear ImGui needs a positive step; zero, negative or NaN times become a sixtieth of a second.
  io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
  // Events held back only to keep a button's transitions in frames of their own came together: a
  // slow frame between them must not part them in time (two clicks stay a double click).
  if (input_held_back_) io.DeltaTime = std::min(io.DeltaTime, 1.0f / 60.0f);
  io.DisplaySize = size_points;
  io.DisplayFramebufferScale = ImVec2(scale, scale);
  // The scale must be set before the rebuild check, which bakes for it.
  fonts.set_scale(scale);
  atlas_changed_ = fonts.rebuild_if_needed(*io.Fonts);
  if (renderer_prep_) renderer_prep_(atlas_changed_);
  // Input goes in before `begin_frame_notes`, which reads the key states, and both come before
  // `NewFrame`, which acts on them.
  input.feed(io);
  input_held_back_ = !input.empty();
  begin_frame_notes(*this, io);
  cursor_ = Cursor::Default;
  repaint_ = false;
  param_control_.reset();
  // After this, a fresh layer is one whose shapes were recorded in this frame.
  for (const std::unique_ptr<Layer>& l : layers_) l->fresh_ = false;
  ImGui::NewFrame();
  // Compared after `NewFrame` has advanced the clock, so the noted time is this frame's.
  if (io.MousePos.x != last_pointer_.x || io.MousePos.y != last_pointer_.y) {
    last_pointer_ = io.MousePos;
    pointer_moved_at_ = imgui_->Time;
  }
}

ImDrawData* Context::end_frame() {
  // A cursor that a widget asked for wins; Dear ImGui's choice is used only when none did.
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
  end_frame_notes(*this);
  // Must come before the loop clears `asked_`, or every layer would be dropped.
  std::erase_if(layers_, [](const std::unique_ptr<Layer>& l) { return !l->asked_; });
  for (const std::unique_ptr<Layer>& l : layers_) {
    // Removes the empty command a finished list can end with; kept layers were trimmed when they
    // were recorded.
    if (l->fresh_) l->list_._PopUnusedDrawCmd();
    l->asked_ = false;
  }
  ImGui::Render();
  return ImGui::GetDrawData();
}

}  // namespace plenvor::panels::ui
