// Colours of the toolkit: 8-bit RGBA with premultiplied alpha, and the small colour maths the
// panels call while they draw. Dear ImGui blends straight alpha, so colours are converted once,
// where they are handed to a draw list (`to_im`).
#pragma once

#include <cstdint>
#include <string_view>

namespace plenvor::panels::theme {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

constexpr Rgba rgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, 255}; }

// "#RRGGBB" (any number of leading '#'; characters after the sixth digit ignored); any text it
// cannot read gives the fallback blue #5B8DEF.
Rgba hex(std::string_view text);

// Per-channel blend from a (t = 0) to b (t = 1), t not clamped; opaque.
Rgba mix(Rgba a, Rgba b, float t);

// The colour's red, green and blue at opacity f (0..1), premultiplied; its own alpha is ignored.
Rgba alpha(Rgba c, float f);

// Dark colours lightened so that marks drawn in them stay legible on the dark panels.
Rgba readable(Rgba c);

// Each of red, green and blue moved the fraction t of the way toward the matching channel of
// `target`, rounded halves away from zero and limited to 0..255; opaque. The toolkit derives its
// hover, fill and border colours this way.
Rgba toward(Rgba c, Rgba target, float t);

// The same with truncation toward zero, as the button looks compute their channels.
Rgba toward_trunc(Rgba c, Rgba target, float t);

// The colour as Dear ImGui's packed straight-alpha colour.
uint32_t to_im(Rgba c);

}  // namespace plenvor::panels::theme
