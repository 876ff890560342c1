#include "harness/gl_renderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <backends/imgui_impl_opengl3.h>

#include <cstdint>
#include <optional>

namespace plenvor::panels::harness {

GlRenderer::~GlRenderer() {
  if (!ready_ && textures_.empty()) return;
  make_current_();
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

void GlRenderer::draw(ImDrawData* data, int w, int h, theme::Rgba clear) {
  make_current_();
  glViewport(0, 0, w, h);
  glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (data && ready_) ImGui_ImplOpenGL3_RenderDrawData(data);
}

}  // namespace plenvor::panels::harness
