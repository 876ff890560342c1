// Dear ImGui's OpenGL3 renderer bound to one GUI context, on whichever OpenGL context the owner
// makes current: the font texture follows the atlas, textures for the GUI are made and freed
// here. Used by the headless target and by the editor's window.
//
// Frames are drawn into a framebuffer of the renderer's own that keeps its pixels, and only where
// they can differ from the frame before (see `Damage`); only what was drawn again is then copied to
// the framebuffer bound by the caller, which is taken to keep its pixels from one frame to the
// next (see `target_lost`). A software renderer pays for every pixel it shades and copies, and
// most of a panel stays the same from one frame to the next.
//
// The GUI's layers (see ui::Layer) are kept in textures of the framebuffer's size, each drawn
// again where its shapes changed, the same way, before the frame that shows them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <imgui.h>

#include "harness/damage.h"
#include "harness/draw_cut.h"
#include "harness/flush_points.h"
#include "harness/layer_quads.h"
#include "harness/solid_runs.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::harness {

class GlRenderer {
 public:
  // `make_current` makes the OpenGL context current on the calling thread; it must stay valid
  // for the renderer's life.
  explicit GlRenderer(std::function<void()> make_current) : make_current_(std::move(make_current)) {}
  // Frees the renderer's objects on its context; destroy the renderer before the GUI.
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Renders this GUI's frames from now on (installs the GUI's renderer preparation and texture maker).
  void attach(ui::Context& cx);
  // Draws the frame as if on a framebuffer of w x h pixels cleared to `clear`, and copies what
  // changed to the bound framebuffer's lower-left w x h pixels (see `shown`).
  void draw(ImDrawData* data, int w, int h, theme::Rgba clear);
  // The next frame is drawn whole.
  void invalidate() { damage_.invalidate(); }
  // The bound framebuffer no longer holds the last frame (a window's buffer that was not kept, or
  // another framebuffer): the next frame is copied to it whole.
  void target_lost() { target_kept_ = false; }
  // The rectangles (rows from the top) that the last frame copied to the bound framebuffer; none
  // when its picture was the same as the frame before, so nothing needs showing.
  std::span<const PixelRect> shown() const { return shown_rects_; }
  // From now on every frame is drawn whole and every fill blended, as Dear ImGui's renderer alone
  // draws: the pictures the faster drawing must equal.
  void draw_plainly() { plain_ = true; }
  // How many pixels the last frame drew again (all of them when drawn whole), its layers' included.
  long painted() const { return painted_; }

 private:
  // A layer's texture and the framebuffer that draws into it.
  struct Kept {
    ImTextureID tag = nullptr;
    unsigned framebuffer = 0, texture = 0;
    int w = 0, h = 0;
    bool drawn = false;
    Damage damage;
  };
  bool canvas_for(int w, int h);
  // Copies the changed rectangles (all of the canvas when the target lost it) to `target`.
  void copy_to(unsigned target, std::span<const PixelRect> changed, int w, int h);
  // Draws again where `damage` finds the frame changed, the quads of `layers` showing them; answers
  // how many pixels that was, and keeps the rectangles in `changed` when given.
  long paint(Damage& damage, ImDrawData& data, int w, int h, std::span<const LayerTexture> layers,
             std::vector<PixelRect>* changed = nullptr);
  void draw_layers(const ImDrawData& frame, int w, int h);
  bool layer_target(Kept& k, int w, int h);
  static void free_target(Kept& k);
  void free_canvas();
  void free_layers();

  std::function<void()> make_current_;
  unsigned canvas_ = 0, canvas_colour_ = 0;  // the framebuffer that keeps the last frame
  int canvas_w_ = 0, canvas_h_ = 0;
  long painted_ = 0;
  bool plain_ = false;
  // The framebuffer the last frame was copied to, and whether it still holds that frame.
  unsigned target_ = 0;
  int target_w_ = 0, target_h_ = 0;
  bool target_kept_ = false;
  std::vector<PixelRect> changed_, shown_rects_;
  theme::Rgba clear_{};
  Damage damage_;
  DrawCut cut_;
  SolidRuns solid_;
  FlushPoints flushes_;
  LayerQuads quads_;
  ui::Context* cx_ = nullptr;
  std::vector<std::unique_ptr<Kept>> kept_;
  std::vector<LayerTexture> shown_;  // the layers' tags with their textures, for this frame
  ImGuiContext* gui_ = nullptr;  // the GUI whose renderer state lives here
  bool ready_ = false;
  std::vector<unsigned> textures_;
};

}  // namespace plenvor::panels::harness
