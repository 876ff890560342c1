// The synthesizer panel's painters: colour and angle helpers, wells, the ground, section cards,
// rules, chevrons, level bars, the favourite star, the knob and spaced text runs. Each only adds
// shapes to a painter; main thread, inside the panel's frame.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/colour.h"
#include "ui/context.h"
#include "ulvo/style/palette.h"

namespace plenvor::panels::ulvo::style {

// The colour's red, green and blue at opacity `alpha` (0..1), premultiplied; its own alpha ignored.
Rgba a(Rgba colour, float alpha);
// Per channel round(c0 + (c1 - c0) t), held to 0..255; opaque.
using theme::mix;
// The family colour of a modulation source number: envelopes, LFOs, macros, the rest.
Rgba src_col(uint32_t source);
// The knob angle of a 0..1 position: 135 degrees at 0, a 270-degree sweep clockwise on screen.
float ang(float t);
// Points on a circle from a0 to a1, one segment per 0.07 rad and at least two.
std::vector<ImVec2> arc(ImVec2 center, float radius, float a0, float a1);

// An open polyline through the points (stroked on their centre line); a fully transparent colour
// strokes with width 0.
void polyline(ImDrawList* painter, std::span<const ImVec2> points, Rgba colour, float width);
// A mesh of triangles with one colour per vertex: `indices` in threes.
void mesh(ImDrawList* painter, std::span<const ImVec2> points, std::span<const Rgba> colours,
          std::span<const uint16_t> indices);

void well(ImDrawList* painter, const ImRect& rect);
void well_frame(ImDrawList* painter, const ImRect& rect);
// The panel ground: a vertical gradient from GROUND_TOP to GROUND_BOTTOM.
void ground(ImDrawList* painter, const ImRect& rect);
// A card's content rectangle: below its title line, inside its edges.
ImRect section_inner(const ImRect& rect);
// A card with its title in the accent and an optional subtitle; answers the content rectangle.
ImRect section(ui::Context& cx, ImDrawList* painter, const ImRect& rect, std::string_view title,
               std::string_view subtitle, Rgba accent);
// A 1-point rule from x0 to x1 on the pixel row of y.
void hline(ImDrawList* painter, Rgba colour, float x0, float x1, float y);
void flow(ImDrawList* painter, Rgba colour, ImVec2 center);       // chevron pointing right
void flow_down(ImDrawList* painter, Rgba colour, ImVec2 center);  // chevron pointing down
// A level bar filling from the bottom; |level| held to 1.
void activity(ImDrawList* painter, const ImRect& rect, Rgba colour, float level);
// The five-pointed favourite star, first point straight up.
void star(ImDrawList* painter, bool filled, Rgba colour, ImVec2 center, float radius);
// The panel's knob: track, value arc from `origin`, face, rim highlight and pointer.
void knob(ImDrawList* painter, bool active, Rgba colour, ImVec2 center, float size, float position,
          float origin);

// Text alignment: low byte horizontal (0 left, 1 centre, other right), high byte vertical (0 top,
// 2 bottom, other centre).
inline constexpr uint16_t LEFT_MIDDLE = 0x0100;
inline constexpr uint16_t CENTRED = 0x0101;
inline constexpr uint16_t RIGHT_MIDDLE = 0x0102;
// One run of proportional text with extra letter spacing; answers the rectangle it occupies.
ImRect spaced(ui::Context& cx, ImDrawList* painter, uint16_t align, std::string_view text, Rgba colour,
              ImVec2 pos, float size, float spacing);
// The panel's caps label: 8.8 points, 1.6 points between letters.
ImRect label(ui::Context& cx, ImDrawList* painter, uint16_t align, std::string_view text, Rgba colour, ImVec2 pos);

// A soft line: the polyline four times as wide at alpha 17, then at its width.
void glow(ImDrawList* shapes, std::span<const ImVec2> points, Rgba colour, float width);
// A vertical gradient between a polyline (top colour) and the row bottom_y (bottom colour).
void grad(ImDrawList* shapes, std::span<const ImVec2> points, Rgba top, Rgba bottom, float bottom_y);

}  // namespace plenvor::panels::ulvo::style
