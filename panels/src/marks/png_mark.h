// Brand marks compiled into the program as PNG files: decoded once per GUI context into a texture
// under the mark's name and drawn stretched over a rectangle.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace plenvor::panels::ui {
class Context;
}

namespace plenvor::panels::marks {

// Decoded pixels: 8-bit RGBA rows, top first, straight alpha.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// Any PNG converted to 8-bit RGBA; none when it cannot be decoded.
std::optional<Image> decode_png(std::span<const uint8_t> bytes);

// The picture's texture `name` in the GUI context, made on first use and remembered under `name` +
// "-texture"; when the picture cannot be decoded (or no texture made) none, for good.
std::optional<ImTextureID> texture_once(ui::Context& cx, std::string_view name, std::span<const uint8_t> png);

// Draws the picture over the rectangle, untinted, as the texture `name`. The texture is made on
// first use in each GUI context and remembered under `name` + "-texture"; when the picture cannot
// be decoded (or no texture made) nothing is drawn, for good.
void paint_png(ImDrawList* painter, const ImRect& rect, std::string_view name, std::span<const uint8_t> png);

}  // namespace plenvor::panels::marks
