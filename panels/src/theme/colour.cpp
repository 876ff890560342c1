/*
 * Computes the toolkit's colours on 8-bit channels. The blends interpolate the stored channels
 * without undoing premultiplication and return opaque results, while alpha multiplies the channels
 * by the opacity. to_im divides that back out, so it belongs last, when a finished colour goes to
 * Dear ImGui.
 */
#include "theme/colour.h"

#include <algorithm>
#include <cmath>

namespace plenvor::panels::theme {

namespace {

constexpr Rgba FALLBACK = rgb(0x5B, 0x8D, 0xEF);

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint8_t round_channel(double v) { return static_cast<uint8_t>(std::clamp(std::round(v), 0.0, 255.0)); }

}  // namespace

Rgba hex(std::string_view text) {
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() < 6) return FALLBACK;
  uint8_t ch[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = hex_digit(text[2 * i]), lo = hex_digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return FALLBACK;
    ch[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return rgb(ch[0], ch[1], ch[2]);
}

Rgba mix(Rgba a, Rgba b, float t) {
  const auto one = [t](uint8_t x, uint8_t y) { return round_channel(x + double(t) * (double(y) - x)); };
  return rgb(one(a.r, b.r), one(a.g, b.g), one(a.b, b.b));
}

Rgba alpha(Rgba c, float f) {
  const float scaled = f * 255.0f;
  // Limiting before the cast keeps large values from overflowing int; the cast truncates, so f =
  // 0.5 gives 127.
  const int a =
      (std::isnan(scaled) || scaled < 0) ? 0 : std::min(255, static_cast<int>(std::min(scaled, 255.0f)));
  if (a == 0) return {0, 0, 0, 0};
  if (a == 255) return rgb(c.r, c.g, c.b);
  const auto pre = [a](uint8_t ch) {
    // Divides by 255 with rounding, in integers: 200 at a = 128 gives 25728, then 100.
    const unsigned v = unsigned(ch) * unsigned(a) + 128;
    return static_cast<uint8_t>((v + (v >> 8)) >> 8);
  };
  return {pre(c.r), pre(c.g), pre(c.b), static_cast<uint8_t>(a)};
}

Rgba readable(Rgba c) {
  const double lum = (0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b) / 255.0;
  if (lum >= 0.52) return c;
  // This is the share of white that lifts the luminance to 0.52: black gets t = 0.52 and becomes
  // grey 133.
  const double t = std::clamp((0.52 - lum) / std::max(1.0 - lum, 0.01), 0.0, 0.7);
  return toward(c, rgb(255, 255, 255), static_cast<float>(t));
}

Rgba toward(Rgba c, Rgba target, float t) {
  const auto one = [t](uint8_t x, uint8_t y) { return round_channel(x + (double(y) - x) * double(t)); };
  return rgb(one(c.r, target.r), one(c.g, target.g), one(c.b, target.b));
}

Rgba toward_trunc(Rgba c, Rgba target, float t) {
  const auto one = [t](uint8_t x, uint8_t y) {
    return static_cast<uint8_t>(std::clamp(std::trunc(x + (double(y) - x) * double(t)), 0.0, 255.0));
  };
  return rgb(one(c.r, target.r), one(c.g, target.g), one(c.b, target.b));
}

uint32_t to_im(Rgba c) {
  // Dear ImGui packs A<<24 | B<<16 | G<<8 | R, straight alpha.
  const auto straight = [a = c.a](uint8_t ch) -> uint32_t {
    if (a == 0) return 0;
    // Rounds to nearest: 100 at alpha 128 gives 199. The limit covers channels larger than their
    // alpha, which properly premultiplied colours do not have.
    return std::min<uint32_t>(255, (uint32_t(ch) * 255 + a / 2) / a);
  };
  return uint32_t(c.a) << 24 | straight(c.b) << 16 | straight(c.g) << 8 | straight(c.r);
}

}  // namespace plenvor::panels::theme
