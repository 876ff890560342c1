// The multi-sampled player's brand mark: a PNG compiled into the program, decoded once per GUI
// context into a texture and drawn stretched over a rectangle.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/context.h"

namespace plenvor::panels::vorl_mark {

// Decoded pixels: 8-bit RGBA rows, top first, straight alpha.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// Any PNG converted to 8-bit RGBA; none when it cannot be decoded.
std::optional<Image> decode_png(std::span<const uint8_t> bytes);

// A logo's texture in a GUI context, kept in its temporary memory under `memory_id`: the PNG is
// decoded and made into the texture `name` on the first call; a picture that cannot be decoded (or
// made into a texture) is remembered as failed and never tried again in that context. None then.
std::optional<ImTextureID> texture_once(ui::Context& cx, std::string_view memory_id, std::string_view name,
                                        std::span<const uint8_t> png);

// The compiled-in picture.
std::span<const uint8_t> png_bytes();

// Draws the mark over the rectangle, untinted. The texture is made on first use in each GUI
// context; when the picture cannot be decoded (or no texture made) nothing is drawn, for good.
void paint(ImDrawList* painter, const ImRect& rect);

}  // namespace plenvor::panels::vorl_mark
