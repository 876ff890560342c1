// Dear ImGui's OpenGL3 renderer bound to one GUI context, on whichever OpenGL context the owner
// makes current: the font texture follows the atlas, textures for the GUI are made and freed
// here. Used by the headless target and by the editor's window.
#pragma once

#include <functional>
#include <vector>

#include <imgui.h>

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
  // Sets a viewport of w x h pixels on the bound framebuffer, clears it to `clear` and draws.
  void draw(ImDrawData* data, int w, int h, theme::Rgba clear);

 private:
  std::function<void()> make_current_;
  ImGuiContext* gui_ = nullptr;  // the GUI whose renderer state lives here
  bool ready_ = false;
  std::vector<unsigned> textures_;
};

}  // namespace plenvor::panels::harness
