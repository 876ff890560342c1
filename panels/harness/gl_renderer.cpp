/*
 * Draws ImGui frames with OpenGL into a canvas kept between frames, repainting just the changed
 * rectangles where it can, then copies those pixels to the framebuffer the caller had bound.
 * attach comes first: it hooks font and texture uploads into the GUI context, and draw gives no
 * more than the clear colour until the prep callback has started the backend. Each frame, draw
 * first brings the layers' textures up to date, since the frame's damage takes in their hashes.
 */
#include "harness/gl_renderer.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

namespace plenvor::panels::harness {

// GL objects can be deleted only with their context current, so that comes first; a renderer that
// made nothing leaves the context alone. The backend keeps its state in the ImGui context, hence
// the switch to gui_ around its shutdown.
GlRenderer::~GlRenderer() {
  if (!ready_ && textures_.empty() && !canvas_ && kept_.empty()) return;
  make_current_();
  free_canvas();
  free_layers();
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
  cx_ = &cx;
  cx.keep_layers();
  // The callback keeps the addresses of this renderer and of the context, so both must outlive its
  // use.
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

// Answers whether a canvas of this size is ready. A new renderbuffer has undefined content, so the
// damage is invalidated and the next frame is drawn whole; on failure draw falls back to the
// caller's framebuffer.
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

// Draws the changed part of the data into the bound framebuffer and answers how many pixels that
// part has; the caller has set the viewport and clear colour and turned the scissor test off. The
// update must see the lists before they are rewritten, because cut matches its bounds to their
// triangles by order.
long GlRenderer::paint(Damage& damage, ImDrawData& data, int w, int h, std::span<const LayerTexture> layers,
                       std::vector<PixelRect>* changed) {
  const std::span<const PixelRect> rects = damage.update(data, w, h);
  if (changed) changed->assign(rects.begin(), rects.end());
  if (rects.empty()) return 0;  // the same picture as last frame
  long painted = 0;
  const bool whole = rects.size() == 1 && rects[0] == PixelRect{0, 0, w, h};
  const ImFontAtlas& atlas = *gui_->IO.Fonts;
  if (!whole && cut_.cut(data, rects, damage.bounds(), h, WhitePixel{atlas.TexID, atlas.TexUvWhitePixel})) {
    glEnable(GL_SCISSOR_TEST);
    for (size_t k = 0; k < rects.size(); ++k) {
      const PixelRect& r = rects[k];
      painted += static_cast<long>(r.x1 - r.x0) * (r.y1 - r.y0);
      if (cut_.covered(k)) continue;  // an opaque fill there replaces every pixel
      // Rectangles count rows from the top and OpenGL from the bottom: with h 600, rows 16 to 48
      // start at 600 - 48 = 552 and are 32 high.
      glScissor(r.x0, h - r.y1, r.x1 - r.x0, r.y1 - r.y0);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
  } else {
    glClear(GL_COLOR_BUFFER_BIT);
    painted = static_cast<long>(w) * h;
  }
  // Each step works on the lists as the step before left them, so they are undone in reverse
  // order. cut_.restore does nothing when no cut was made.
  solid_.split(data, atlas.TexID, atlas.TexUvWhitePixel);
  quads_.wrap(data, layers);
  flushes_.place(data);
  ImGui_ImplOpenGL3_RenderDrawData(&data);
  flushes_.restore(data);
  quads_.restore(data);
  solid_.restore(data);
  cut_.restore(data);
  return painted;
}

// Keeps a target that already has this size. A new texture holds nothing of the layer, so the
// drawn flag and the damage are reset to have it painted whole.
bool GlRenderer::layer_target(Kept& k, int w, int h) {
  if (k.framebuffer && k.w == w && k.h == h) return true;
  free_target(k);
  k.drawn = false;
  k.damage.invalidate();
  glGenTextures(1, &k.texture);
  glBindTexture(GL_TEXTURE_2D, k.texture);
  // Sampled at pixel centres by a quad on whole pixels: each pixel reads its own texel.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &k.framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, k.framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, k.texture, 0);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    free_target(k);
    return false;
  }
  k.w = w, k.h = h;
  return true;
}

void GlRenderer::free_target(Kept& k) {
  if (k.framebuffer) glDeleteFramebuffers(1, &k.framebuffer);
  if (k.texture) glDeleteTextures(1, &k.texture);
  k.framebuffer = k.texture = 0;
  k.w = k.h = 0;
}

void GlRenderer::free_layers() {
  for (const std::unique_ptr<Kept>& k : kept_) free_target(*k);
  kept_.clear();
}

void GlRenderer::draw_layers(const ImDrawData& frame, int w, int h) {
  shown_.clear();
  // damage_ holds pointers into kept_, so they are dropped before erase_if can free what they
  // point to.
  damage_.forget_layers();
  if (!cx_) return;
  // Layers the GUI let go of free their textures.
  std::erase_if(kept_, [&](const std::unique_ptr<Kept>& k) {
    const auto& layers = cx_->layers();
    if (std::any_of(layers.begin(), layers.end(), [&](const auto& l) { return l->tag() == k->tag; })) return false;
    free_target(*k);
    return true;
  });
  for (const std::unique_ptr<ui::Layer>& layer : cx_->layers()) {
    auto it = std::find_if(kept_.begin(), kept_.end(), [&](const auto& k) { return k->tag == layer->tag(); });
    if (it == kept_.end()) {
      // Each Kept sits behind its own pointer, so the damage address given to show_layer stays
      // valid while the vector grows.
      kept_.push_back(std::make_unique<Kept>());
      it = kept_.end() - 1;
      (*it)->tag = layer->tag();
    }
    Kept& k = **it;
    if (!layer_target(k, w, h)) {
      shown_.push_back({k.tag, nullptr});
      continue;
    }
    // A layer that is not fresh still has its pixels in the texture from an earlier frame, so
    // painting is skipped.
    if (layer->fresh() || !k.drawn || plain_) {
      // Drawn as the frame is, onto transparent black.
      ImDrawList* list = &layer->list();
      // One list with the frame's own display position, size and scale, so that each layer pixel
      // falls on the same frame pixel.
      ImDrawData d;
      d.Valid = true;
      d.CmdLists = &list;
      d.CmdListsCount = 1;
      d.TotalVtxCount = list->VtxBuffer.Size;
      d.TotalIdxCount = list->IdxBuffer.Size;
      d.DisplayPos = frame.DisplayPos;
      d.DisplaySize = frame.DisplaySize;
      d.FramebufferScale = frame.FramebufferScale;
      glBindFramebuffer(GL_FRAMEBUFFER, k.framebuffer);
      glDisable(GL_SCISSOR_TEST);
      glViewport(0, 0, w, h);
      glClearColor(0, 0, 0, 0);
      if (plain_) k.damage.invalidate();
      painted_ += paint(k.damage, d, w, h, {});
      k.drawn = true;
    }
    shown_.push_back({k.tag, reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(k.texture))});
    // Needed for layers that were not redrawn too, as forget_layers dropped them all above.
    damage_.show_layer(k.tag, &k.damage);
  }
}

void GlRenderer::copy_to(unsigned target, std::span<const PixelRect> changed, int w, int h) {
  const PixelRect whole{0, 0, w, h};
  if (!target_kept_) changed = {&whole, 1};
  // Only the pixels shown again go to the target: the copy converts every pixel it moves.
  shown_rects_.assign(changed.begin(), changed.end());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, canvas_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
  for (const PixelRect& r : shown_rects_)
    glBlitFramebuffer(r.x0, h - r.y1, r.x1, h - r.y0, r.x0, h - r.y1, r.x1, h - r.y0, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  target_kept_ = true;
}

void GlRenderer::draw(ImDrawData* data, int w, int h, theme::Rgba clear) {
  make_current_();
  shown_rects_.clear();
  if (w <= 0 || h <= 0) return;
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  const auto target = static_cast<GLuint>(bound);
  // Another framebuffer, or another size, holds nothing of the last frame.
  if (target != target_ || w != target_w_ || h != target_h_) target_kept_ = false;
  target_ = target, target_w_ = w, target_h_ = h;
  const bool kept = canvas_for(w, h);
  // Tile hashes cover triangles but not the clear colour, so a new colour has to force a whole
  // redraw.
  if (!(clear == clear_)) clear_ = clear, damage_.invalidate();
  painted_ = 0;
  // Layers come before the framebuffer, viewport and clear colour are set for the frame, because
  // painting them changes all three.
  if (data && ready_) draw_layers(*data, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, kept ? canvas_ : target);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, w, h);
  glClearColor(clear.r / 255.0f, clear.g / 255.0f, clear.b / 255.0f, clear.a / 255.0f);
  if (!kept || !data || !ready_ || plain_) {
    // Without a canvas of its own the frame is drawn whole where the caller asked.
    damage_.invalidate();
    painted_ += static_cast<long>(w) * h;
    glClear(GL_COLOR_BUFFER_BIT);
    if (data && ready_) {
      quads_.wrap(*data, shown_);
      ImGui_ImplOpenGL3_RenderDrawData(data);
      quads_.restore(*data);
    }
    if (!kept) {
      shown_rects_.push_back({0, 0, w, h});
      target_kept_ = false;
      return;
    }
    // With target_kept_ false, copy_to ignores the empty span and copies the whole canvas.
    target_kept_ = false;
    copy_to(target, {}, w, h);
  } else {
    painted_ += paint(damage_, *data, w, h, shown_, &changed_);
    // An unchanged frame still needs a copy when the target does not hold the last one: changed_
    // is empty then, and copy_to takes the whole canvas. Otherwise nothing is copied and
    // shown_rects_ stays empty.
    if (!changed_.empty() || !target_kept_)
      copy_to(target, changed_, w, h);
    else
      glBindFramebuffer(GL_FRAMEBUFFER, target);
  }
}

}  // namespace plenvor::panels::harness
