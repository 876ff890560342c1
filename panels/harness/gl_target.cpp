/*
 * Opens a windowless EGL display with an OpenGL context and gives it a framebuffer of fixed size
 * for GUI frames. `open` does the setup and hands failures back as `Error` values; `attach` then
 * ties a renderer to the context. `draw` fills the framebuffer, and `render` also copies it into
 * `pixels_`, which `pixel` and `save_png` read. OpenGL calls act on the thread's current context,
 * so drawing and freeing first make this one current.
 */
#include "harness/gl_target.h"

#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "harness/png_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace plenvor::panels::harness {

// Holds the EGL handles and frees them in its destructor. `egl_` is the first of the target's
// members with a destructor, so it goes last, after the renderer that still needs the context.
struct GlTarget::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  EGLSurface surface = EGL_NO_SURFACE;

  ~Egl() {
    if (display == EGL_NO_DISPLAY) return;
    // The context is released first: EGL puts off destroying a context or surface while it is
    // still current.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    eglTerminate(display);
  }
};

namespace {

// `eglGetError` reports the latest EGL call on this thread, so this must run right after the call
// that failed.
Error egl_error(const char* what) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04X)", what, eglGetError());
  return Error{buf};
}

// Prefers Mesa's surfaceless platform, which needs no display server, and falls back to the
// default display.
EGLDisplay open_display() {
  const auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // Without a display this asks for the client extensions; the answer is null where EGL does not
  // offer that query, hence the check below.
  const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (get_platform_display && extensions && std::strstr(extensions, "EGL_MESA_platform_surfaceless"))
    return get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

Result<std::unique_ptr<GlTarget>> GlTarget::open(int w, int h) {
  if (w <= 0 || h <= 0) return Error{"the target needs a positive size"};
  // From here on an early return destroys `t`, which frees whatever was made up to then; handles
  // not yet made still hold their empty values.
  std::unique_ptr<GlTarget> t(new GlTarget());
  t->egl_ = std::make_unique<Egl>();
  Egl& e = *t->egl_;
  e.display = open_display();
  if (e.display == EGL_NO_DISPLAY) return Error{"no EGL display"};
  if (!eglInitialize(e.display, nullptr, nullptr)) {
    // The display was not initialised, so the handle is cleared to keep `~Egl` from terminating
    // it.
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
  // The call also succeeds when no configuration matches, and then only `count` tells.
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
  // Where surfaceless contexts are offered, `e.surface` is still `EGL_NO_SURFACE` here, which they
  // accept.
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
  // The renderer frees its own objects on this context, so it must go while `egl_` is alive.
  renderer_.reset();
  eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context);
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (colour_) glDeleteRenderbuffers(1, &colour_);
}

void GlTarget::attach(ui::Context& cx) {
  // The callback keeps a plain pointer to the `Egl`, which stays put on the heap and outlives
  // `renderer_`.
  Egl* e = egl_.get();
  renderer_ =
      std::make_unique<GlRenderer>([e] { eglMakeCurrent(e->display, e->surface, e->surface, e->context); });
  renderer_->attach(cx);
}

void GlTarget::render(ImDrawData* data, theme::Rgba clear) {
  draw(data, clear);
  // `draw` alone leaves `pixels_` as it was, so `pixel` and `save_png` go on showing the last
  // `render`.
  pixels_ = read_pixels(w_, h_);
}

void GlTarget::draw(ImDrawData* data, theme::Rgba clear) {
  eglMakeCurrent(egl_->display, egl_->surface, egl_->surface, egl_->context);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  if (renderer_) {
    renderer_->draw(data, w_, h_, clear);
  } else {
    // With no renderer attached the frame is just the clear colour, and `data` is ignored.
    glViewport(0, 0, w_, h_);
    glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glFinish();
}

theme::Rgba GlTarget::pixel(int x, int y) const {
  // Outside the picture, or before the first `render`, the answer is transparent black.
  if (x < 0 || y < 0 || x >= w_ || y >= h_ || pixels_.empty()) return {0, 0, 0, 0};
  // Four bytes a pixel, rows from the top: on a target 480 wide, (3, 2) starts at byte (2 * 480 +
  // 3) * 4 = 3852.
  const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * w_ + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

Status GlTarget::save_png(const std::string& path) const {
  if (pixels_.empty()) return Error{"nothing rendered yet"};
  return png::write_rgba(path, w_, h_, pixels_);
}

std::vector<uint8_t> read_pixels(int w, int h) {
  const size_t row = static_cast<size_t>(w) * 4;
  std::vector<uint8_t> bottom_up(row * h), top_down(row * h);
  // Rows must arrive without padding, because the copy below steps by exactly `row` bytes.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
  // OpenGL gives the bottom row first, so the rows are turned over: with h = 3, row 0 of the
  // result comes from row 2 of the reading.
  for (int y = 0; y < h; ++y)
    std::copy_n(bottom_up.data() + row * (h - 1 - y), row, top_down.data() + row * y);
  return top_down;
}

}  // namespace plenvor::panels::harness
