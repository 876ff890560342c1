#include "harness/gl_renderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui_internal.h>

#include <cstdint>
#include <optional>

namespace plenvor::panels::harness {

GlRenderer::~GlRenderer() {
  if (!ready_ && textures_.empty() && !canvas_) return;
  make_current_();
  free_canvas();
  solid_.release();
  if (ready_) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(gui_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::SetCurrentContext(previous == gui_ ? nullptr : previous);
  }
  if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
}

void GlRenderer::attach(ui::Context& cx) {
  cx.set_renderer_prep([this, &cx](bool atlas_changed) {
    make_current_();
    if (!ready_) {
      ImGui::SetCurrentContext(cx.imgui());
      ready_ = ImGui_ImplOpenGL3_Init("#version 330 core");
      gui_ = cx.imgui();
      ImGui_ImplOpenGL3_NewFrame();  // makes the shaders and uploads the font texture
    } else if (atlas_changed) {
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
      damage_.invalidate();  // the same glyph corners may now sample other pixels
    }
  });
  cx.set_texture_maker(
      [this](std::string_view, int w, int h, const uint8_t* rgba) -> std::optional<ImTextureID> {
        if (w <= 0 || h <= 0 || !rgba) return std::nullopt;
        make_current_();
        GLuint tex = 0;
        glGenTextures(1, &tex);
        if (!tex) return std::nullopt;
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        textures_.push_back(tex);
        return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(tex));
      });
}

bool GlRenderer::canvas_for(int w, int h) {
  if (canvas_ && w == canvas_w_ && h == canvas_h_) return true;
  free_canvas();
  glGenFramebuffers(1, &canvas_);
  glGenRenderbuffers(1, &canvas_colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, canvas_colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, canvas_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, canvas_colour_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    free_canvas();
    return false;
  }
  canvas_w_ = w, canvas_h_ = h;
  damage_.invalidate();
  return true;
}

void GlRenderer::free_canvas() {
  if (canvas_) glDeleteFramebuffers(1, &canvas_);
  if (canvas_colour_) glDeleteRenderbuffers(1, &canvas_colour_);
  canvas_ = canvas_colour_ = 0;
  canvas_w_ = canvas_h_ = 0;
}

void GlRenderer::paint(ImDrawData& data, int w, int h) {
  const std::span<const PixelRect> rects = damage_.update(data, w, h);
  painted_ = 0;
  if (rects.empty()) return;  // the same picture as last frame
  const bool whole = rects.size() == 1 && rects[0] == PixelRect{0, 0, w, h};
  const ImFontAtlas& atlas = *gui_->IO.Fonts;
  if (!whole && cut_.cut(data, rects, damage_.bounds(), h, WhitePixel{atlas.TexID, atlas.TexUvWhitePixel})) {
    glEnable(GL_SCISSOR_TEST);
    for (size_t k = 0; k < rects.size(); ++k) {
      const PixelRect& r = rects[k];
      painted_ += static_cast<long>(r.x1 - r.x0) * (r.y1 - r.y0);
      if (cut_.covered(k)) continue;  // an opaque fill there replaces every pixel
      glScissor(r.x0, h - r.y1, r.x1 - r.x0, r.y1 - r.y0);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
  } else {
    glClear(GL_COLOR_BUFFER_BIT);
    painted_ = static_cast<long>(w) * h;
  }
  solid_.split(data, atlas.TexID, atlas.TexUvWhitePixel);
  flushes_.place(data);
  ImGui_ImplOpenGL3_RenderDrawData(&data);
  flushes_.restore(data);
  solid_.restore(data);
  cut_.restore(data);
}

void GlRenderer::draw(ImDrawData* data, int w, int h, theme::Rgba clear) {
  make_current_();
  if (w <= 0 || h <= 0) return;
  GLint target = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
  const bool kept = canvas_for(w, h);
  if (!(clear == clear_)) clear_ = clear, damage_.invalidate();
  glBindFramebuffer(GL_FRAMEBUFFER, kept ? canvas_ : static_cast<GLuint>(target));
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, w, h);
  glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
  if (!kept || !data || !ready_ || plain_) {
    // Without a canvas of its own the frame is drawn whole where the caller asked.
    damage_.invalidate();
    painted_ = static_cast<long>(w) * h;
    glClear(GL_COLOR_BUFFER_BIT);
    if (data && ready_) ImGui_ImplOpenGL3_RenderDrawData(data);
    if (!kept) return;
  } else {
    paint(*data, w, h);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, canvas_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(target));
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

}  // namespace plenvor::panels::harness
