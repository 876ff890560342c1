// Graph backgrounds: the frequency grid of a logarithmic axis and horizontal decibel lines, each
// with its labels.
#pragma once

#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "kit/freq_axis.h"
#include "ui/context.h"

namespace plenvor::panels::kit {

// One line of the frequency grid: where it lies, its frequency, whether it is a decade line and
// whether it carries a label.
struct FreqMark {
  float x;
  double hz;
  bool decade;
  bool labelled;
};
std::vector<FreqMark> freq_marks(const FreqAxis& axis);
// The same into `marks`, whose room is kept.
void freq_marks(const FreqAxis& axis, std::vector<FreqMark>& marks);

// Lines at the decades of 10 Hz to 10 kHz and their multiples 2 to 9 inside the axis range, the
// decades brighter; labels where they fit (the multiples 2 and 5 from 260 points of width, 3
// above 520).
void grid(const FreqAxis& axis, ui::Ui& ui);

// "100" for 100 Hz, "2k" for 2000 Hz.
std::string freq_label(double hz);

// One line of the decibel grid.
struct DbMark {
  float y;
  float level;
};
std::vector<DbMark> db_marks(const ImRect& rect, float lo_db, float hi_db, float step);
// The same into `marks`, whose room is kept.
void db_marks(const ImRect& rect, float lo_db, float hi_db, float step, std::vector<DbMark>& marks);

// Lines every `step` dB from the highest multiple of step at or below hi_db down to above lo_db,
// each labelled at the right edge; the 0 dB line is brighter.
void db_grid(ui::Ui& ui, const ImRect& rect, float lo_db, float hi_db, float step);

}  // namespace plenvor::panels::kit
