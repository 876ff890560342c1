// Laying text out into rows: unbounded single lines, word wrapping, wrapping anywhere (inside
// words too), a row limit with an overflow mark, and extra letter spacing; what Dear ImGui's own
// text drawing does not offer.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "theme/text_format.h"
#include "ui/context.h"

namespace plenvor::panels::ui {

struct Wrap {
  float width = std::numeric_limits<float>::infinity();
  size_t max_rows = std::numeric_limits<size_t>::max();
  bool break_anywhere = false;    // otherwise rows break between words where they can
  char32_t overflow = U'\u2026';  // ends the last row when text had to be left out
};

struct Row {
  std::string text;
  float width = 0;
};

struct Galley {
  std::vector<Row> rows;
  ImVec2 size{0, 0};
  ImFont* font = nullptr;
  theme::TextFormat format;
  float row_height = 0;
  bool elided = false;  // text was left out and the overflow mark shown

  bool empty() const {
    for (const Row& r : rows)
      if (!r.text.empty()) return false;
    return true;
  }
};

Galley layout(Context& cx, std::string_view text, const theme::TextFormat& format, const Wrap& wrap = {});

// Text of one row as `layout` lays it out without a wrap, made without allocating, for the many
// labels and numbers a panel draws each frame: the text without its trailing spaces and the size.
struct Line {
  std::string_view text;
  ImVec2 size{0, 0};
  ImFont* font = nullptr;
  theme::TextFormat format;
  float row_height = 0;
};
// The line, or nothing when the text holds a newline (then it needs `layout`).
std::optional<Line> layout_line(Context& cx, std::string_view text, const theme::TextFormat& format);

// Paints the rows with their top-left corner at `top_left`; empty text paints nothing.
void paint(ImDrawList* painter, ImVec2 top_left, const Galley& galley);
void paint(ImDrawList* painter, ImVec2 top_left, const Line& line);

}  // namespace plenvor::panels::ui
