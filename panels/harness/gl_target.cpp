#include "gl_target.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <backends/imgui_impl_opengl3.h>
#include <spng.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace plenvor::panels::harness {

struct GlTarget::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;
  ImGuiContext* gui = nullptr;  // the GUI whose renderer state lives here

  ~Egl() {
    if (display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    eglTerminate(display);
  }
};

namespace {

Error egl_error(const char* what) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04X)", what, eglGetError());
  return Error{buf};
}

EGLDisplay open_display() {
  const auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (get_platform_display && extensions && std::strstr(extensions, "EGL_MESA_platform_surfaceless"))
    return get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

Result<std::unique_ptr<GlTarget>> GlTarget::open(int w, int h) {
  if (w <= 0 || h <= 0) return Error{"the target needs a positive size"};
  std::unique_ptr<GlTarget> t(new GlTarget());
  t->egl_ = std::make_unique<Egl>();
  Egl& e = *t->egl_;
  e.display = open_display();
  if (e.display == EGL_NO_DISPLAY) return Error{"no EGL display"};
  if (!eglInitialize(e.display, nullptr, nullptr)) {
    e.display = EGL_NO_DISPLAY;
    return egl_error("eglInitialize");
  }
  if (!eglBindAPI(EGL_OPENGL_API)) return egl_error("eglBindAPI");
  const EGLint config_attrs[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(e.display, config_attrs, &config, 1, &count) || count == 0)
    return egl_error("eglChooseConfig");
  const EGLint context_attrs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                  3,
                                  EGL_CONTEXT_MINOR_VERSION,
                                  3,
                                  EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                  EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                  EGL_NONE};
  e.context = eglCreateContext(e.display, config, EGL_NO_CONTEXT, context_attrs);
  if (e.context == EGL_NO_CONTEXT) return egl_error("eglCreateContext");
  // Rendering goes into our framebuffer; a small pbuffer serves where surfaceless contexts are not offered.
  const char* display_ext = eglQueryString(e.display, EGL_EXTENSIONS);
  if (!display_ext || !std::strstr(display_ext, "EGL_KHR_surfaceless_context")) {
    const EGLint pbuffer_attrs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    e.surface = eglCreatePbufferSurface(e.display, config, pbuffer_attrs);
    if (e.surface == EGL_NO_SURFACE) return egl_error("eglCreatePbufferSurface");
  }
  if (!eglMakeCurrent(e.display, e.surface, e.surface, e.context)) return egl_error("eglMakeCurrent");

  t->w_ = w;
  t->h_ = h;
  glGenFramebuffers(1, &t->fbo_);
  glGenRenderbuffers(1, &t->colour_);
  glBindRenderbuffer(GL_RENDERBUFFER, t->colour_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->colour_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    return Error{"the framebuffer is incomplete"};
  return t;
}

GlTarget::~GlTarget() {
  if (!egl_) return;
  eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context);
  if (renderer_ready_) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(egl_->gui);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::SetCurrentContext(previous);
  }
  if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (colour_) glDeleteRenderbuffers(1, &colour_);
}

void GlTarget::attach(ui::Context& cx) {
  cx.set_renderer_prep([this, &cx](bool atlas_changed) {
    eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context);
    if (!renderer_ready_) {
      ImGui::SetCurrentContext(cx.imgui());
      renderer_ready_ = ImGui_ImplOpenGL3_Init("#version 330 core");
      egl_->gui = cx.imgui();
      ImGui_ImplOpenGL3_NewFrame();  // makes the shaders and uploads the font texture
    } else if (atlas_changed) {
      ImGui_ImplOpenGL3_DestroyFontsTexture();
      ImGui_ImplOpenGL3_CreateFontsTexture();
    }
  });
  cx.set_texture_maker(
      [this](std::string_view, int w, int h, const uint8_t* rgba) -> std::optional<ImTextureID> {
        if (w <= 0 || h <= 0 || !rgba) return std::nullopt;
        eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context);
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

void GlTarget::render(ImDrawData* data, theme::Rgba clear) {
  eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glViewport(0, 0, w_, h_);
  glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (data && renderer_ready_) ImGui_ImplOpenGL3_RenderDrawData(data);
  glFinish();
  pixels_.assign(static_cast<size_t>(w_) * h_ * 4, 0);
  std::vector<uint8_t> bottom_up(pixels_.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w_, h_, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  const size_t row = static_cast<size_t>(w_) * 4;
  for (int y = 0; y < h_; ++y)
    std::copy_n(bottom_up.data() + row * (h_ - 1 - y), row, pixels_.data() + row * y);
}

theme::Rgba GlTarget::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || pixels_.empty()) return {0, 0, 0, 0};
  const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * w_ + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Status GlTarget::save_png(const std::string& path) const {
  if (pixels_.empty()) return Error{"nothing rendered yet"};
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return Error{"cannot write " + path};
  std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), &spng_ctx_free);
  spng_ihdr ihdr{};
  ihdr.width = static_cast<uint32_t>(w_);
  ihdr.height = static_cast<uint32_t>(h_);
  ihdr.bit_depth = 8;
  ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  int rc = spng_set_png_file(ctx.get(), file.get());
  if (!rc) rc = spng_set_ihdr(ctx.get(), &ihdr);
  if (!rc)
    rc = spng_encode_image(ctx.get(), pixels_.data(), pixels_.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
  if (rc) return Error{"PNG encoding of " + path + " failed: " + spng_strerror(rc)};
  return {};
}

}  // namespace plenvor::panels::harness
