/*
 * Works out where frequency and level lines fall in a plot, then draws them with their labels.
 * Placement is separate from painting: freq_marks and db_marks clear and refill a vector, and grid
 * and db_grid walk it to draw. The overloads that return a vector wrap the same code.
 */
#include "kit/grids.h"

#include <cmath>

#include "kit/fmt.h"
#include "kit/kit_colours.h"
#include "kit/pixel_grid.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kit {

namespace {

constexpr widgets::Anchor LEFT_MIDDLE{widgets::Align::Start, widgets::Align::Centre};
constexpr widgets::Anchor RIGHT_MIDDLE{widgets::Align::End, widgets::Align::Centre};

void vline(ImDrawList* p, float x, float top, float bottom, theme::Rgba c) {
  line(p, ImVec2(x, top), ImVec2(x, bottom), theme::to_im(c));
}

}  // namespace

std::string freq_label(double hz) {
  if (hz >= 1000) return fixed(hz / 1000, 0) + "k";
  return fixed(hz, 0);
}

std::vector<FreqMark> freq_marks(const FreqAxis& axis) {
  std::vector<FreqMark> marks;
  freq_marks(axis, marks);
  return marks;
}

void freq_marks(const FreqAxis& axis, std::vector<FreqMark>& marks) {
  marks.clear();
  const float width = axis.width();
  const auto add = [&](double f, bool decade, bool label_allowed) {
    // Strict bounds leave out lines on the axis ends: a 20 to 20000 axis gets neither 20 nor
    // 20000.
    if (!(axis.lo < f && f < axis.hi)) return;
    const float x = std::trunc(axis.x_of(f)) + 0.5f;
    // The half point is the middle of a one-point column. A label needs 26 points of room before
    // the right edge.
    marks.push_back({x, f, decade, label_allowed && f >= 20 && f <= 20000 && x + 26 < axis.right});
  };
  for (const double d : {10.0, 100.0, 1000.0, 10000.0}) {
    add(d, true, true);
    for (int m = 2; m <= 9; ++m)
      add(d * m, false, (width >= 260 && (m == 2 || m == 5)) || (width > 520 && m == 3));
  }
}

void grid(const FreqAxis& axis, ui::Ui& ui) {
  thread_local std::vector<FreqMark> marks;  // kept, so that a frame's grid allocates nothing
  freq_marks(axis, marks);
  for (const FreqMark& m : marks) {
    vline(ui.painter, m.x, axis.top, axis.bottom, m.decade ? colours::GRID_MAJOR : colours::GRID_MINOR);
    if (m.labelled)
      widgets::num(ui.cx, ui.painter, ImVec2(m.x + 3, axis.bottom - 7), LEFT_MIDDLE, freq_label(m.hz), 8.5f,
                   m.decade ? colours::DECADE_LABEL : colours::TICK);
  }
}

std::vector<DbMark> db_marks(const ImRect& rect, float lo_db, float hi_db, float step) {
  std::vector<DbMark> marks;
  db_marks(rect, lo_db, hi_db, step, marks);
  return marks;
}

void db_marks(const ImRect& rect, float lo_db, float hi_db, float step, std::vector<DbMark>& marks) {
  marks.clear();
  // Without a positive step the loop below would not end; the negated tests also turn away NaN.
  if (!(step > 0) || !(hi_db > lo_db)) return;
  const float h = rect.GetHeight();
  // Starts at the highest multiple of step not above hi_db: from 5 with step 6 the levels are 0,
  // -6, -12 and so on, stopping before lo_db.
  for (float level = step * std::floor(hi_db / step); level > lo_db; level -= step) {
    const float y =
        static_cast<float>(round_half_away(rect.Max.y - h * (level - lo_db) / (hi_db - lo_db))) + 0.5f;
    // Lines within 6 points of the top or bottom are dropped. Adding 0.0f turns negative zero into
    // zero, which fixed would otherwise print as "-0".
    if (rect.Min.y + 6 < y && y < rect.Max.y - 6) marks.push_back({y, level + 0.0f});
  }
}

void db_grid(ui::Ui& ui, const ImRect& rect, float lo_db, float hi_db, float step) {
  thread_local std::vector<DbMark> marks;  // kept, so that a frame's grid allocates nothing
  db_marks(rect, lo_db, hi_db, step, marks);
  for (const DbMark& m : marks) {
    line(ui.painter, ImVec2(rect.Min.x, m.y), ImVec2(rect.Max.x, m.y),
         theme::to_im(m.level == 0 ? colours::GRID_MAJOR : colours::GRID_MINOR));
    widgets::num(ui.cx, ui.painter, ImVec2(rect.Max.x - 4, m.y - 6), RIGHT_MIDDLE, fixed(m.level, 0), 8.0f,
                 colours::TICK);
  }
}

}  // namespace plenvor::panels::kit
