/*
 * Checks the arithmetic between the pointer and a parameter's value, then the shape of the knobs
 * and the painting of text. A mapping is a function of the value at the press, the press point,
 * the current point and a fine flag, so the drag tests need no window and call it directly with
 * offsets. The parameter scales are tested apart from the drags that build on them, forwards and
 * back. Only the text tests open a session, because measuring text needs its fonts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "harness/gui_session.h"
#include "kit/knob.h"
#include "param/drag_maps.h"
#include "param/position.h"
#include "ui/galley.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::param {
namespace {

using widgets::Align;
using widgets::caps;
using widgets::num;

// One parameter for each kind of scale: linear, logarithmic, a time that starts at zero and so
// cannot be logarithmic, and a range centred on zero.
const dsp::ParamSpec LIN{"mix", "", "", 0.0, 1.0, 0.5};
const dsp::ParamSpec HZ{"freq", "Hz", "", 20.0, 20000.0, 1000.0};
const dsp::ParamSpec MS_ZERO{"attack", "ms", "", 0.0, 100.0, 10.0};
const dsp::ParamSpec DB{"gain", "dB", "", -24.0, 24.0, 0.0};

// The value a mapping gives for an offset (dx, dy) from a press at (100, 100).
double at(const Mapping& m, double s, float dx, float dy, bool fine = false) {
  // Screen y grows downwards, so a negative dy is a drag up, which raises the value in the
  // vertical maps.
  return m(s, ImVec2(100, 100), ImVec2(100 + dx, 100 + dy), fine);
}

// A plain knob crosses its range in 190 points, so 95 up gives 0.5; in fine mode it takes 1000, so
// 95 gives 0.095. The frequency knob moves by ratio: its range is three decades, so a third of the
// travel turns 20 into 200.
TEST(DragMaps, OffsetsAndFineScales) {
  // A list drag starts from the entry nearest the value and moves one entry per 16 points. From 50
  // that is 48, and 32 points up is two entries on, 72. The value 54 lies midway between 48 and
  // 60, and the first of them wins.
  const double list[] = {36, 48, 60, 72};
  // Curved maps move the position and not the value. For the square one, 25 of 100 sits at
  // position 0.5, and 50 of 100 points more reaches 1, hence 100. For the cube, half the travel
  // gives 0.5 cubed, an eighth of 100. The tuning knob moves 3 / 190 of 48 semitones, about 0.76,
  // and rounds to 1.
  const struct {
    const char* name;
    Mapping map;
    double s;
    float dx, dy;
    bool fine;
    double want;
  } cases[] = {
      {"knob 95 up", knob_map(LIN), 0, 0, -95, false, 0.5},
      {"knob fine 95 up", knob_map(LIN), 0, 0, -95, true, 0.095},
      {"knob log decade", knob_map(HZ), 20, 0, -190.0f / 3, false, 200},
      {"hero knob", knob_map(LIN, 260, 1200), 0, 0, -130, false, 0.5},
      {"knob clamps", knob_map(LIN), 0.9, 0, -190, false, 1},
      {"unum integral", unum_map(1, true), 5, 0, -165, false, 7},
      {"unum fine", unum_map(2, false), 0, 0, -400, true, 2},
      {"percent field", vertical_map(150, 0.25), 0, 0, -75, false, 0.5},
      {"matrix", horizontal_map(2, 100, 0.2), 0, 25, 0, false, 0.5},
      {"matrix fine", horizontal_map(2, 100, 0.2), 0, 25, 0, true, 0.1},
      {"skn ms cube", skn_map(MS_ZERO), 0, 0, -85, false, 12.5},
      {"sf_modulation clamps", sf_modulation_map(100), 0.5, 100, 0, false, 1},
      {"sf_modulation fine", sf_modulation_map(100), 0, 30, 0, true, 0.1},
      {"sf_seq step", sf_seq_step_map(240, 0), 12, 0, -10, false, 13},
      {"sf_seq step below bound", sf_seq_step_map(240, 0), 12, 0, 2400, false, 0},
      {"exp vertical", exp_vertical_map(), 100, 0, 0, false, 100},
      {"comp ratio", comp_ratio_map(20, 10), 4, 0, 0, false, 4},
      {"clipper", clipper_map(100, 1), 0, 0, 0, false, 0},
      {"sknob square", sknob_map(0, 100, Curve::Square, 100), 25, 0, -50, false, 100},
      {"sknob fine span", sknob_map(0, 1, Curve::Linear, 100), 0, 0, -500, true, 0.5},
      {"note list", list_map(list, 16), 50, 0, -32, false, 72},
      {"note list fine", list_map(list, 16), 48, 0, -60, true, 60},
      {"note list first nearest", list_map(list, 16), 54, 0, 0, false, 48},
      {"mic", tn_mic_map(DB), 0, 0, -95, false, 24},
      {"tune rounding", tn_knob_map(dsp::ParamSpec{"tune_st", "st", "", -24, 24, 0}, "tune_st"), 0, 0, -3,
       false, 1},
      {"tune tenths", tn_knob_map(dsp::ParamSpec{"tune_st", "st", "", -24, 24, 0}, "tune_st"), 0, 0, -3, true,
       0.1},
      {"start", tn_start_map(200, 0.5), 100, 100, 0, false, 350},
      {"start clamps", tn_start_map(200, 0.5), 100, 400, 0, false, 500},
  };
  // The tolerance is relative for results above 1 and absolute below, so one limit suits both 0.1
  // and 500.
  for (const auto& c : cases)
    EXPECT_NEAR(at(c.map, c.s, c.dx, c.dy, c.fine), c.want, 1e-6 * std::max(1.0, std::fabs(c.want)))
        << c.name;
}

TEST(DragMaps, PositionsOfTheParameterScales) {
  // Halfway along a logarithmic range is the geometric mean of its ends: the square root of 20
  // times 20000, about 632.46.
  EXPECT_NEAR(param::norm_of(HZ, 632.455532), 0.5, 1e-9);
  EXPECT_NEAR(param::denorm_of(HZ, 0.5), 632.455532, 1e-6);
  // Values outside the range and positions outside 0 to 1 are held at the ends, in both
  // directions.
  EXPECT_EQ(param::norm_of(DB, 100), 1.0);
  EXPECT_EQ(param::denorm_of(DB, -3), -24.0);
  EXPECT_NEAR(norm_f(MS_ZERO, 25), 0.5, 1e-12);  // square root of a quarter
  EXPECT_NEAR(denorm_f(MS_ZERO, 0.5), 25, 1e-12);
  EXPECT_NEAR(norm_kavra(MS_ZERO, 12.5), 0.5, 1e-12);  // cube root of an eighth
}

TEST(DragMaps, FrequencyAlongTheAxisAndTheEqualiserPoint) {
  const kit::FreqAxis axis{0, 0, 300, 100, 20, 20000};
  EXPECT_NEAR(at(freq_axis_map(axis), 200, 100, 0), 2000,
              2000e-6);  // positions are 32-bit floats  // one decade per 100 points
  // The fine flag changes nothing here: the point stays under the pointer on the axis.
  EXPECT_NEAR(at(freq_axis_map(axis), 200, 100, 0, true), 2000, 2000e-6);
  // A band at 1000 Hz and +6 dB moved a decade up and 3 dB down (G 12 over a 60-point graph).
  const double packed = 1000 * 1000 + 6 + 50;
  const double moved = at(tn_eq_map(axis, 12, 60, -18, 18, 20, 20000), packed, 100, 6);
  EXPECT_NEAR(moved, 10000.0 * 1000 + 3 + 50, 1e-6);
}

TEST(Knob, GeometryFollowsTheSize) {
  const kit::KnobGeometry k40 = kit::knob_geometry(40), k20 = kit::knob_geometry(20);
  EXPECT_FLOAT_EQ(k40.track_w, 3);
  EXPECT_FLOAT_EQ(k40.track_r, 18);
  EXPECT_FLOAT_EQ(k40.body_r, 14);
  EXPECT_FLOAT_EQ(k40.pointer_w, 2);
  EXPECT_FLOAT_EQ(k20.track_w, 2);
  EXPECT_FLOAT_EQ(k20.track_r, 8.5f);
  EXPECT_FLOAT_EQ(k20.body_r, 5);
  EXPECT_FLOAT_EQ(k20.pointer_w, 1.5f);
  // Two segments make three points, both ends included. With y growing downwards, the quarter turn
  // runs from the right of the centre to below it.
  const auto pts = kit::arc_pts(ImVec2(10, 10), 5, 0, 3.14159265f / 2, 2);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_NEAR(pts[0].x, 15, 1e-5);
  EXPECT_NEAR(pts[2].y, 15, 1e-5);
  // The middle of the range is at three quarters of a turn, which points straight up on the
  // screen.
  EXPECT_NEAR(kit::knob_angle(0.5f), 3 * 3.14159265f / 2, 1e-5);
}

TEST(TextPaint, ClippedCapsAndCounts) {
  harness::Session s;
  ImRect caps_rect, empty_rect, count_rect, digits_rect;
  ImDrawList* painter = nullptr;
  size_t before = 0, after = 0;
  // The results are copied out through the captures because the painter and its buffers are only
  // at hand while a frame is being drawn.
  const auto draw = [&](ui::Ui& ui) {
    painter = ui.painter;
    caps_rect = caps(ui.cx, ui.painter, ImVec2(100, 50), {Align::Centre, Align::Centre}, "DRIVE",
                     theme::palette::TEXT);
    before = ui.painter->VtxBuffer.Size;
    empty_rect = caps(ui.cx, ui.painter, ImVec2(10, 10), {}, "", theme::palette::TEXT);
    after = ui.painter->VtxBuffer.Size;
    count_rect = num(ui.cx, ui.painter, ImVec2(0, 0), {}, uint64_t{1234}, 11, theme::palette::TEXT);
    digits_rect = num(ui.cx, ui.painter, ImVec2(0, 0), {}, "1234", 11, theme::palette::TEXT);
  };
  s.frame(draw);
  s.frame(draw);
  EXPECT_NEAR(caps_rect.GetCenter().x, 100, 1e-4);
  EXPECT_NEAR(caps_rect.GetCenter().y, 50, 1e-4);
  EXPECT_GT(caps_rect.GetWidth(), 4 * 0.9f);
  EXPECT_EQ(before, after);  // empty text paints nothing
  EXPECT_EQ(empty_rect.GetWidth(), 0);
  // The number form must come out exactly as wide as its digits given as text, with no separator
  // added.
  EXPECT_EQ(count_rect.GetWidth(), digits_rect.GetWidth());
  EXPECT_GT(count_rect.GetWidth(), 0);

  // A text too wide for its box: one row, ending in the ellipsis, within the width.
  theme::TextFormat f;
  f.size = 11;
  ui::Wrap wrap;
  wrap.width = 60;
  wrap.max_rows = 1;
  // The text is a single word, so without this there would be no place to cut it.
  wrap.break_anywhere = true;
  const ui::Galley g = ui::layout(s.cx(), "Supercalifragilistic", f, wrap);
  ASSERT_EQ(g.rows.size(), 1u);
  EXPECT_TRUE(g.elided);
  EXPECT_LE(g.size.x, 60);
  // The ellipsis is three bytes long in UTF-8, hence the last three bytes and not the last
  // character.
  EXPECT_EQ(g.rows[0].text.substr(g.rows[0].text.size() - 3), "\u2026");
  // Narrower than a point counts as a point: no room for anything, still one row.
  wrap.width = 0.2f;
  EXPECT_LE(ui::layout(s.cx(), "abc", f, wrap).rows.size(), 1u);
}

TEST(TextPaint, ParagraphWrapsBetweenWords) {
  harness::Session s;
  theme::TextFormat f;
  f.size = 12;
  f.line_height = 12 * 1.42f;
  ui::Wrap wrap;
  wrap.width = 80;
  const ui::Galley g = ui::layout(s.cx(), "one two three four five six seven", f, wrap);
  ASSERT_GT(g.rows.size(), 1u);
  // The space at which a row breaks belongs to neither row, so no row starts or ends with one.
  for (const ui::Row& r : g.rows) {
    EXPECT_LE(r.width, 80);
    EXPECT_NE(r.text.front(), ' ');
    EXPECT_NE(r.text.back(), ' ');
  }
  EXPECT_FLOAT_EQ(g.size.y, 12 * 1.42f * static_cast<float>(g.rows.size()));
}

}  // namespace
}  // namespace plenvor::panels::param
