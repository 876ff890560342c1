/*
 * Decodes PNG bytes to RGBA pixels, turns them into a texture and paints it. paint_png asks
 * texture_once on each call, which decodes only when the context's memory has no entry for the
 * name.
 */
#include "marks/png_mark.h"

#include <spng.h>

#include <memory>
#include <string>

#include "ui/context.h"

namespace plenvor::panels::marks {

namespace {

// What the context's memory holds once the texture was tried: the texture, or none after a failure.
struct Tried {
  std::optional<ImTextureID> texture;
};

}  // namespace

std::optional<Image> decode_png(std::span<const uint8_t> bytes) {
  // The owning pointer frees the decoder on every return path.
  const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(0), spng_ctx_free);
  if (!ctx || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0) return std::nullopt;
  // A hostile header cannot make us allocate more than a 4096 x 4096 picture.
  spng_set_image_limits(ctx.get(), 4096, 4096);
  spng_ihdr ihdr{};
  size_t size = 0;
  // The size is asked for in the same format as the decode below, so the buffer matches what is
  // written.
  if (spng_get_ihdr(ctx.get(), &ihdr) != 0 || spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0)
    return std::nullopt;
  Image img;
  img.width = static_cast<int>(ihdr.width);
  img.height = static_cast<int>(ihdr.height);
  img.rgba.resize(size);
  if (spng_decode_image(ctx.get(), img.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
    return std::nullopt;
  return img;
}

std::optional<ImTextureID> texture_once(ui::Context& cx, std::string_view name, std::span<const uint8_t> png) {
  // The key comes from the name alone, so different pictures need different names within a
  // context.
  const ImGuiID key = ui::combine(0, std::string(name) + "-texture");
  auto tried = cx.memory.get<Tried>(key);
  if (!tried) {
    tried = Tried{};
    if (const auto img = decode_png(png)) tried->texture = cx.make_texture(name, img->width, img->height, img->rgba.data());
    // Stored after a failure too; otherwise a bad picture would be decoded again on every frame.
    cx.memory.put(key, *tried);
  }
  return tried->texture;
}

void paint_png(ImDrawList* painter, const ImRect& rect, std::string_view name, std::span<const uint8_t> png) {
  ui::Context* cx = ui::Context::current();
  if (!cx) return;
  if (const auto texture = texture_once(*cx, name, png))
    painter->AddImage(*texture, rect.Min, rect.Max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
}

}  // namespace plenvor::panels::marks
