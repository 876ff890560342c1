// The toolkit's 56 pictograms, drawn as vector shapes scaled to the rectangle they are given so
// they stay sharp at every editor size and take the colour of the text beside them. Two codes
// draw brand marks instead.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "theme/colour.h"

namespace plenvor::panels::icons {

inline constexpr uint8_t COUNT = 56;
inline constexpr uint8_t NO_ICON = 255;  // buttons without a picture
inline constexpr uint8_t SEARCH = 28;
inline constexpr uint8_t CLEAR = 32;
inline constexpr uint8_t SYNTH_MARK = 44;
inline constexpr uint8_t SAMPLED_MARK = 47;

// A painter for one picture: units around `origin`, x right and y down, `scale` points per unit.
struct G {
  ImDrawList* painter;
  ImVec2 origin;
  float scale;
  theme::Rgba colour;

  ImVec2 at(float x, float y) const { return ImVec2(origin.x + x * scale, origin.y + y * scale); }
  // 1.5 units, 1.2 to 2.2 points.
  float stroke() const;

  void line(std::initializer_list<ImVec2> units) const;
  void closed(std::initializer_list<ImVec2> units) const;
  void fill(std::initializer_list<ImVec2> units) const;
  void rect(float x0, float y0, float x1, float y1, float r) const;
  void rect_fill(float x0, float y0, float x1, float y1, float r) const;
  void circle(float r) const;
  void arc(float cx, float cy, float r, float a0, float a1) const;
  // The arc's points in units: ceil(4 x |a1 - a0|) segments, at least 3.
  static std::vector<ImVec2> arc_points(float cx, float cy, float r, float a0, float a1);
  // Filled circle and circle outline around a point (units).
  void dot(float x, float y, float r) const;
  void ring(float x, float y, float r) const;
  // An open polyline through points in units.
  void path(const ImVec2* units, size_t n) const;
};

// Points per unit of a rectangle: its smaller side / 20, 0.75 to 1.5.
float scale_for(const ImRect& rect);
// The square a brand mark fills: the smaller side + 2 points, centred.
ImRect mark_square(const ImRect& rect);

// Draws picture `code` centred in the rectangle; codes of 56 and above draw nothing.
void draw(ImDrawList* painter, const ImRect& rect, uint8_t code, theme::Rgba colour);

// The analog-style synthesizer's mark comes with its panel; until that installs its painter,
// code 44 draws nothing.
using MarkPainter = void (*)(ImDrawList* painter, const ImRect& rect);
void set_synth_mark(MarkPainter painter);

}  // namespace plenvor::panels::icons
