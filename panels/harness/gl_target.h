// Rendering a GUI frame without a window: an OpenGL 3.3 core context on Mesa through EGL (the
// surfaceless platform, else a pbuffer), Dear ImGui's OpenGL3 renderer into a framebuffer, and the
// pixels read back or written to a PNG file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "harness/gl_renderer.h"
#include "result/result.h"
#include "theme/colour.h"
#include "ui/context.h"

namespace plenvor::panels::harness {

class GlTarget {
 public:
  // A target of w x h pixels, or why none could be made.
  static Result<std::unique_ptr<GlTarget>> open(int w, int h);
  ~GlTarget();
  GlTarget(const GlTarget&) = delete;
  GlTarget& operator=(const GlTarget&) = delete;

  // Renders the frames of this GUI from now on: the renderer is set up on it and uploads the
  // font texture whenever the atlas changes; the GUI's textures are made here. Destroy the target
  // before the GUI.
  void attach(ui::Context& cx);

  // Clears to `clear`, renders the draw data and reads the pixels back.
  void render(ImDrawData* data, theme::Rgba clear);
  // The same without reading back, finished before it returns (what a window's frame costs).
  void draw(ImDrawData* data, theme::Rgba clear);

  // The renderer attached, if any.
  GlRenderer* renderer() { return renderer_.get(); }

  // The pixel at (x, y) from the top-left corner, opaque after rendering onto an opaque clear.
  theme::Rgba pixel(int x, int y) const;
  int width() const { return w_; }
  int height() const { return h_; }

  // Writes the last rendering as an 8-bit RGBA PNG; a message when it cannot.
  Status save_png(const std::string& path) const;

 private:
  GlTarget() = default;
  struct Egl;
  std::unique_ptr<Egl> egl_;
  int w_ = 0, h_ = 0;
  unsigned fbo_ = 0, colour_ = 0;
  std::unique_ptr<GlRenderer> renderer_;
  std::vector<uint8_t> pixels_;  // rows top to bottom
};

// The bound framebuffer's w x h pixels as 8-bit RGBA rows, top first.
std::vector<uint8_t> read_pixels(int w, int h);

}  // namespace plenvor::panels::harness
