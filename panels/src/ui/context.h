// One editor's GUI: a Dear ImGui context together with what the toolkit keeps beside it (typed
// per-widget memory, the input queue, the baked fonts, the pointer cursor it asks for and the
// request for another frame). Widgets reach it through `Ui`, one area of a panel.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/fonts.h"
#include "ui/input.h"
#include "ui/layer.h"
#include "ui/memory.h"

namespace plenvor::panels::ui {

// Pointer shapes the toolkit can ask for; more than Dear ImGui names. The platform layer shows them.
enum class Cursor : uint8_t {
  Default,
  Text,
  PointingHand,
  Grab,
  Grabbing,
  ResizeHorizontal,
  ResizeVertical,
  ResizeAll,
  ResizeNwse,
  ResizeNesw,
  Crosshair,
  NotAllowed,
  None
};

class Context {
 public:
  Context();
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // Starts a frame: applies this frame's share of queued input, rebuilds fonts when needed (then
  // `atlas_changed()` is true until the next frame) and starts Dear ImGui's frame. Makes this
  // context current.
  void begin_frame(float dt, ImVec2 size_points, float scale);
  // Ends the frame; the draw data is Dear ImGui's.
  ImDrawData* end_frame();

  bool atlas_changed() const { return atlas_changed_; }

  // The renderer's preparation, run after fonts are rebuilt and before the frame starts, so the
  // frame's draw commands name the font texture as uploaded (true: the atlas changed).
  void set_renderer_prep(std::function<void(bool atlas_changed)> prep) { renderer_prep_ = std::move(prep); }
  ImGuiContext* imgui() const { return imgui_; }
  double time() const;

  Memory memory;
  InputQueue input;
  // Files are being dragged over the window (set by the editor before each frame).
  bool files_dragged = false;
  // The rectangles of the controls that took the pointer this frame (clicks or drags), in the
  // order drawn; kept until the next frame starts, for checks of a layout.
  std::vector<ImRect> controls;
  theme::Fonts fonts;

  // Asked for by a widget this frame; Default lets Dear ImGui's own choice through.
  void set_cursor(Cursor c) { cursor_ = c; }
  Cursor cursor() const { return cursor_; }

  // Textures from pixels: 8-bit straight-alpha RGBA rows, top first; linear filtering, clamped
  // edges, no mipmaps. The renderer installs the maker; without one no texture can be made.
  using TextureMaker = std::function<std::optional<ImTextureID>(std::string_view name, int width, int height,
                                                                const uint8_t* rgba)>;
  void set_texture_maker(TextureMaker maker) { texture_maker_ = std::move(maker); }
  std::optional<ImTextureID> make_texture(std::string_view name, int width, int height, const uint8_t* rgba) {
    return texture_maker_ ? texture_maker_(name, width, height, rgba) : std::nullopt;
  }
  // The context whose Dear ImGui context is current.
  static Context* current();

  // A layer (see Layer) shown at this point of `painter` over `clip`, which also clips its shapes.
  // Answers where to draw the layer's shapes this frame: nullptr while it holds the shapes drawn
  // last with the same `key` (for the same display, fonts and clip), which it then shows again;
  // `painter` itself when no renderer keeps layers or the layer was already asked for this frame,
  // so the shapes are drawn there directly. A layer not asked for in a frame is let go at its end.
  ImDrawList* layer(ImGuiID id, uint64_t key, ImDrawList* painter, const ImRect& clip);
  // The renderer keeps layers from now on and draws each one's shapes where its quad asks for them.
  void keep_layers() { keep_layers_ = true; }
  const std::vector<std::unique_ptr<Layer>>& layers() const { return layers_; }

  // A widget that is animating or settling wants another frame soon.
  void request_repaint() { repaint_ = true; }
  bool repaint_requested() const { return repaint_; }

  // The GUI time at which the pointer last moved (tooltips wait for it to rest).
  double pointer_rest_since() const { return pointer_moved_at_; }

  // The first control bound to a plug-in parameter that the last frame drew (its rectangle in
  // points), so that a tool driving the editor from outside can drag a control of any panel.
  void note_param_control(const ImRect& rect) {
    if (!param_control_) param_control_ = rect;
  }
  std::optional<ImRect> param_control() const { return param_control_; }

 private:
  ImGuiContext* imgui_ = nullptr;
  Cursor cursor_ = Cursor::Default;
  bool repaint_ = false;
  bool atlas_changed_ = false;
  bool input_held_back_ = false;  // the last frame left queued events for the next ones
  double pointer_moved_at_ = 0;
  ImVec2 last_pointer_{-1, -1};
  std::optional<ImRect> param_control_;
  std::function<void(bool)> renderer_prep_;
  TextureMaker texture_maker_;
  bool keep_layers_ = false;
  std::vector<std::unique_ptr<Layer>> layers_;
};

// Combining identities: the area's identity hashed with a salt made of texts and numbers.
ImGuiID hash_part(ImGuiID seed, std::string_view s);
ImGuiID hash_part(ImGuiID seed, uint64_t n);
inline ImGuiID hash_part(ImGuiID seed, const char* s) { return hash_part(seed, std::string_view(s)); }
inline ImGuiID hash_part(ImGuiID seed, const std::string& s) { return hash_part(seed, std::string_view(s)); }
template <class N>
requires std::is_integral_v<N> ImGuiID hash_part(ImGuiID seed, N n) {
  return hash_part(seed, static_cast<uint64_t>(n));
}

// One area of a panel: where shapes go, its identity and the editor's GUI.
struct Ui {
  Context& cx;
  ImDrawList* painter;
  ImGuiID id;

  // The current Dear ImGui window as an area.
  static Ui current(Context& cx);

  template <class... Salt>
  ImGuiID make_id(const Salt&... salt) const {
    ImGuiID h = id;
    ((h = hash_part(h, salt)), ...);
    return h;
  }
};

template <class... Salt>
ImGuiID combine(ImGuiID base, const Salt&... salt) {
  ImGuiID h = base;
  ((h = hash_part(h, salt)), ...);
  return h;
}

}  // namespace plenvor::panels::ui
