/*
 * Holds the conversions and small painters the panel's drawing is built from. The numeric ones
 * limit their input before converting it, so silence, NaN and positions outside 0..1 still give a
 * usable height or colour. The painters work from the point or anchor they are given, and label
 * returns the rectangle it covered so that a caller can place the next item beside it.
 */
#include "keela/routines.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "host/link.h"
#include "theme/text_format.h"
#include "ui/galley.h"
#include "kit/shapes.h"

namespace plenvor::panels::keela {

namespace {

constexpr std::array<std::string_view, 12> SHARPS{"C",  "C#", "D",  "D#", "E",  "F",
                                                   "F#", "G",  "G#", "A",  "A#", "B"};
constexpr std::array<theme::Rgba, 4> STOPS{theme::rgb(0x7B, 0x61, 0xF2), theme::rgb(0xD9, 0x6A, 0xD8),
                                            theme::rgb(0xF0, 0x9A, 0xB4), theme::rgb(0x6F, 0xE3, 0xCC)};
constexpr theme::Rgba LINK_REST = theme::rgb(0x8C, 0x97, 0xAB);
constexpr theme::Rgba LINK_HOVER = theme::rgb(0xE6, 0xEA, 0xF2);

// Clamped before the cast, since a value outside 0..255 would otherwise wrap to an unrelated
// shade.
uint8_t channel(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

float lev(float amplitude) {
  // NaN is tested first because std::max would pass it through. The floor of 1e-6 is -120 dB and
  // keeps the logarithm finite at zero; an amplitude of 0.1 is -20 dB and gives 0.667.
  const float a = std::isnan(amplitude) ? 1e-6f : std::max(amplitude, 1e-6f);
  const float db = 20.0f * std::log10(a);
  return std::clamp((db + 60.0f) / 60.0f, 0.0f, 1.0f);
}

void frames(const dsp::TapRing& ring, size_t n, std::vector<float>& out) {
  const uint64_t counter = ring.written();
  // The remainder is the part of a frame written so far. With n = 2 and 100 values written it is
  // 4, so the newest 68 are read (32 to 99) and the last 4 dropped, which leaves two whole frames.
  const size_t wanted = n * FRAME + static_cast<size_t>(counter % FRAME);
  out.assign(wanted, 0.0f);
  const size_t count = std::min(wanted, ring.capacity());
  ring.latest(std::span<float>(out).subspan(wanted - count));
  if (out.size() >= n * FRAME) out.resize(n * FRAME);
}

std::string note_name(float midi) {
  const long m = std::lround(static_cast<double>(midi));
  // % keeps the sign of m, so 12 is added to bring it into 0..11: -1 becomes 11, a B, and (-1 -
  // 11) / 12 - 1 gives octave -2.
  const long pc = ((m % 12) + 12) % 12;
  const long octave = (m - pc) / 12 - 1;  // floor(m / 12) - 1
  return std::string(SHARPS[static_cast<size_t>(pc)]) + std::to_string(octave);
}

theme::Rgba run_color(float position) {
  const float p = std::clamp(std::isnan(position) ? 0.0f : position, 0.0f, 1.0f) * 3.0f;
  // Position 1 gives p = 3, which would start a segment past the last stop; held at 2, it ends the
  // last segment with t = 1. Position 0.5 gives segment 1, halfway.
  const int seg = std::min(static_cast<int>(std::floor(p)), 2);
  const float t = p - static_cast<float>(seg);
  const theme::Rgba a = STOPS[static_cast<size_t>(seg)], b = STOPS[static_cast<size_t>(seg) + 1];
  const auto lerp = [t](uint8_t x, uint8_t y) { return channel(x + (static_cast<float>(y) - x) * t); };
  return {lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b), 255};
}

theme::Rgba at_opacity(theme::Rgba c, uint8_t a) {
  const auto scale = [a](uint8_t v) { return channel(static_cast<float>(v) * a / 255.0f); };
  return {scale(c.r), scale(c.g), scale(c.b), a};
}

ImRect label(ui::Context& cx, ImDrawList* painter, widgets::Anchor anchor, std::string_view text,
             theme::Rgba colour, ImVec2 at) {
  theme::TextFormat f;
  f.size = 8.8f;
  f.letter_spacing = 1.5f;
  f.colour = colour;
  const ui::Galley g = ui::layout(cx, text, f);
  const ImVec2 top_left = widgets::anchored(at, anchor, g.size);
  ui::paint(painter, top_left, g);
  return ImRect(top_left, ImVec2(top_left.x + g.size.x, top_left.y + g.size.y));
}

void mark(ImDrawList* painter, theme::Rgba colour, ImVec2 at) {
  const ImVec2 centre(at.x - 7, at.y);
  painter->AddCircleFilled(centre, 2, theme::to_im(colour), 12);
  const struct {
    float radius;
    uint8_t opacity;
  } arcs[] = {{5.5f, 255}, {10, 183}, {14.5f, 112}};
  for (const auto& arc : arcs) {
    std::array<ImVec2, 13> points;
    for (size_t k = 0; k < points.size(); ++k) {
      // Thirteen points have twelve gaps, so the angle runs evenly from -0.85 to 0.85 radians
      // around the rightward direction.
      const float angle = static_cast<float>(k) * 1.7f / 12 - 0.85f;
      points[k] = ImVec2(centre.x + arc.radius * std::cos(angle), centre.y + arc.radius * std::sin(angle));
    }
    kit::stroke(painter, points.data(), static_cast<int>(points.size()),
                         theme::to_im(at_opacity(colour, arc.opacity)), ImDrawFlags_None, 1.4f);
  }
}

ImRect link(ui::Ui& ui, widgets::Anchor anchor, std::string_view text, std::string_view address,
            std::string_view salt, ImVec2 pos) {
  return host::link(ui, anchor, text, address, salt, pos, LINK_REST, LINK_HOVER);
}

}  // namespace plenvor::panels::keela
