// Layers: shapes that seldom change, kept drawn offscreen by the renderer between frames and shown
// in a frame as one textured quad. Many overlapping translucent fills then cost the frame one
// texture read per pixel where it is drawn again, instead of shading each of them, and the panel
// builds them only when they change.
//
// The renderer draws a layer's shapes onto transparent black with the frame's own blending, so
// that each pixel holds their colour already weighted by its cover (premultiplied), and
// composites it as `colour + under × (1 − cover)`: the same as drawing the shapes there directly,
// within rounding.
#pragma once

#include <cstdint>

#include <imgui.h>

namespace plenvor::panels::ui {

class Layer {
 public:
  explicit Layer(ImGuiID id, ImDrawListSharedData* shared) : id_(id), list_(shared) {}
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  ImGuiID id() const { return id_; }
  // What the composite quad names as its texture; the renderer stands its own texture in for it.
  ImTextureID tag() const { return const_cast<Layer*>(this); }
  // The shapes, in the frame's coordinates, as last drawn. The renderer may rewrite the list's
  // commands while it draws them, and gives them back.
  ImDrawList& list() { return list_; }
  const ImDrawList& list() const { return list_; }
  // Whether the shapes were drawn again this frame.
  bool fresh() const { return fresh_; }

 private:
  friend class Context;
  ImGuiID id_;
  ImDrawList list_;
  uint64_t key_ = 0;
  bool drawn_ = false, fresh_ = false;
  bool asked_ = false;  // for this frame
  ImVec2 size_{}, scale_{};  // of the display it was drawn for
  ImVec4 clip_{};
};

}  // namespace plenvor::panels::ui
