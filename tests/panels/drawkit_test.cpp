#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "harness/gui_session.h"
#include "kit/analyzer.h"
#include "kit/grids.h"
#include "kit/kit_colours.h"
#include "kit/meters.h"
#include "kit/shapes.h"
#include "kit/trace.h"
#include "panels/vec_eq.h"

namespace plenvor::panels::kit {
namespace {

// The bounding box of the vertices drawn in one colour.
ImRect box_of(ImDrawData* d, theme::Rgba colour) {
  ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
  const ImU32 c = theme::to_im(colour);
  for (int l = 0; l < d->CmdListsCount; ++l)
    for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
      if (v.col == c) box.Add(v.pos);
  return box;
}

TEST(Trace, PointsSpanTheRectangleAndMapsLimitHeights) {
  const ImRect r(10, 20, 110, 70);
  const auto id = [](float s) { return s; };
  const std::vector<float> one{0.5f};
  auto p = trace_points(r, one, id);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].x, 10);
  EXPECT_EQ(p[0].y, 45);
  const std::vector<float> three{-1, 0.25f, 2};
  p = trace_points(r, three, id);
  EXPECT_EQ(p[0].x, 10);
  EXPECT_EQ(p[1].x, 60);
  EXPECT_EQ(p[2].x, 110);
  EXPECT_EQ(p[0].y, 70);  // limited to the bottom
  EXPECT_EQ(p[2].y, 20);  // and the top
  const std::vector<float> nan{std::numeric_limits<float>::quiet_NaN(), 0};
  EXPECT_TRUE(std::isnan(trace_points(r, nan, id)[0].y));
  EXPECT_FLOAT_EQ(wave_map(0.5f, 0.5f), 1);
  EXPECT_FLOAT_EQ(wave_map(-3, 1), 0);
  EXPECT_FLOAT_EQ(wave_map(0.25f, 1), 0.625f);
  EXPECT_NEAR(db_map(0.1f, -60, 0), 40.0f / 60, 1e-6);
  EXPECT_NEAR(db_map(std::numeric_limits<float>::quiet_NaN(), -60, 0), -80.0f / 60, 1e-5);  // as 1e-7
  EXPECT_NEAR(db_map(0, -140, 0), 0, 1e-5);
}

TEST(Trace, HistoryReadsTheNewestValuesAfterZeros) {
  dsp::TapRing ring(1024);
  for (int k = 0; k < 1500; ++k) ring.write(static_cast<float>(k));
  const auto h = read_hist(ring, 2048);
  ASSERT_EQ(h.size(), 2048u);
  for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(h[i], 0.0f) << i;
  for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(h[1024 + i], static_cast<float>(476 + i)) << i;
  const auto few = read_hist(ring, 3);
  EXPECT_EQ(few, (std::vector<float>{1497, 1498, 1499}));
}

TEST(Trace, NoteNames) {
  const struct {
    double hz;
    const char* name;
  } cases[] = {{440, "A4"},       {446, "A4 +23c"},   {430, "A4 -40c"}, {415.3, "G#4"}, {8.1758, "C-1"},
               {20000, "G9 +8c"}, {1e-4, "C-1 +17c"}, {0, ""},          {-5, ""},       {261.6256, "C4"}};
  for (const auto& c : cases) EXPECT_EQ(note_of(c.hz), c.name) << c.hz;
}

std::vector<std::string> labels(const FreqAxis& a) {
  std::vector<std::string> out;
  for (const FreqMark& m : freq_marks(a))
    if (m.labelled) out.push_back(freq_label(m.hz));
  return out;
}

TEST(Grids, FrequencyLabelsFollowTheWidth) {
  using L = std::vector<std::string>;
  EXPECT_EQ(labels({0, 0, 200, 100, 20, 20000}), (L{"100", "1k"}));
  EXPECT_EQ(labels({0, 0, 300, 100, 20, 20000}), (L{"50", "100", "200", "500", "1k", "2k", "5k", "10k"}));
  EXPECT_EQ(labels({0, 0, 600, 100, 20, 20000}),
            (L{"30", "50", "100", "200", "300", "500", "1k", "2k", "3k", "5k", "10k"}));
  // Every line inside the range is drawn, labelled or not; the ends draw none.
  const auto marks = freq_marks({0, 0, 200, 100, 20, 20000});
  EXPECT_EQ(marks.size(), 26u);
  for (const FreqMark& m : marks) {
    EXPECT_EQ(m.x, std::trunc(m.x) + 0.5f);
    EXPECT_EQ(m.decade, m.hz == 100 || m.hz == 1000 || m.hz == 10000);
  }
}

TEST(Grids, LabelsArePaintedBesideTheirLinesInTheirColours) {
  harness::Session s;
  const FreqAxis axis{20, 10, 220, 110, 20, 20000};
  const auto draw = [&](ui::Ui& ui) { grid(axis, ui); };
  s.frame(draw);
  ImDrawData* d = s.frame(draw);
  const ImRect decade = box_of(d, colours::DECADE_LABEL);
  const float x100 = std::trunc(axis.x_of(100)) + 0.5f, x1k = std::trunc(axis.x_of(1000)) + 0.5f;
  EXPECT_NEAR(decade.Min.x, x100 + 3, 1.5);
  EXPECT_GT(decade.Max.x, x1k + 3);
  EXPECT_LT(decade.Max.x, x1k + 26);
  EXPECT_NEAR((decade.Min.y + decade.Max.y) / 2, 110 - 7, 1.5);
  EXPECT_GT(box_of(d, colours::GRID_MAJOR).GetWidth(), 0);  // decade lines
  EXPECT_GT(box_of(d, colours::TICK).Min.x, box_of(d, colours::TICK).Max.x) << "no minor labels expected";
}

TEST(Grids, DecibelLinesAndGainReductionTicks) {
  const auto marks = db_marks(ImRect(0, 0, 100, 200), -60, 6, 12);
  std::vector<float> levels;
  for (const DbMark& m : marks) levels.push_back(m.level);
  EXPECT_EQ(levels, (std::vector<float>{0, -12, -24, -36, -48}));
  EXPECT_EQ(marks[0].y, 18.5f);  // 200 - 200 * 60 / 66 = 18.18 -> 18, plus 0.5
  EXPECT_FALSE(std::signbit(marks[0].level));
  // Lines within 6 points of the top or bottom are left out; the lowest level never draws.
  const auto edge = db_marks(ImRect(0, 0, 100, 60), -12, 0, 6);
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_EQ(edge[0].level, -6);
  EXPECT_TRUE(db_marks(ImRect(0, 0, 100, 60), 0, 0, 6).empty());

  EXPECT_EQ(gr_ticks(ImRect(0, 0, 10, 122), 12), (std::vector<float>{31.5f, 61.5f, 91.5f}));
  EXPECT_EQ(gr_ticks(ImRect(0, 0, 10, 122), 24), (std::vector<float>{31.5f, 61.5f, 91.5f}));
  EXPECT_EQ(gr_ticks(ImRect(0, 0, 10, 122), 18).size(), 5u);  // 18 itself still steps by 3
  const ImRect box(0, 0, 60, 60);                             // the width decides: 44 points for the text
  EXPECT_FLOAT_EQ(readout_size(box, "1"), 44 / (4 * 0.62f));  // up to four characters count as four
  EXPECT_FLOAT_EQ(readout_size(box, "-12."), 44 / (4 * 0.62f));
  EXPECT_FLOAT_EQ(readout_size(box, "-12.5"), 44 / (5 * 0.62f));
  EXPECT_FLOAT_EQ(readout_size(box, "\xE2\x88\x9E dB \xE2\x88\x9E"),
                  44 / (6 * 0.62f));                                      // characters, not bytes
  EXPECT_FLOAT_EQ(readout_size(ImRect(0, 0, 100, 30), "1"), 30 * 0.42f);  // the height decides
  EXPECT_FLOAT_EQ(readout_size(ImRect(0, 0, 300, 80), "1"), 19);
  EXPECT_FLOAT_EQ(readout_size(ImRect(0, 0, 40, 80), "123456789"), 9.5f);
}

TEST(Meters, BarsAndFillsLandWhereTheyShould) {
  harness::Session s;
  const theme::Rgba neg = theme::rgb(200, 0, 0), pos = theme::rgb(0, 200, 0), gr = theme::rgb(0, 0, 200);
  const theme::Rgba fill = theme::rgb(1, 2, 3), top = theme::rgb(4, 5, 6), base = theme::rgb(7, 8, 9);
  const std::vector<ImVec2> upper{{10, 200}, {50, 190}, {90, 200}}, lower{{10, 220}, {50, 220}, {90, 220}};
  const std::vector<ImVec2> shortl{{10, 220}};
  const auto draw = [&](ui::Ui& ui) {
    bipolar_meter(ui.painter, ImRect(0, 0, 102, 10), neg, pos, -0.5f);
    bipolar_meter(ui.painter, ImRect(0, 20, 102, 30), neg, pos, 3.0f);
    gr_meter(ui.painter, ImRect(200, 0, 210, 62), gr, 6, 12);
    fill_between(ui.painter, upper, lower, fill);
    fill_between(ui.painter, upper, shortl, top);  // unequal lists: nothing
    fill_grad(ui.painter, upper, top, base, 260);
  };
  ImDrawData* d = s.frame(draw);
  const ImRect n = box_of(d, neg), p = box_of(d, pos), g = box_of(d, gr);
  EXPECT_FLOAT_EQ(n.Min.x, 26);  // centre 51 minus half of 50
  EXPECT_FLOAT_EQ(n.Max.x, 51);
  EXPECT_FLOAT_EQ(p.Max.x, 101);   // limited to one point inside the edge
  EXPECT_NEAR(g.Min.y, 1, 0.51);   // rounded fills keep their anti-aliased fringe apart (the
                                   // fringe width comes from an approximate square root)
  EXPECT_NEAR(g.Max.y, 31, 0.51);  // hangs from the top: half of the 60 inner points
  const ImRect f = box_of(d, fill);
  EXPECT_EQ(f.Min, ImVec2(10, 190));
  EXPECT_EQ(f.Max, ImVec2(90, 220));
  EXPECT_EQ(box_of(d, top).Max.y, 200);  // the gradient's curve; the short list drew nothing
  EXPECT_EQ(box_of(d, base).Min.y, 260);
}

// Where the two curves meet at both ends of a step, the step covers no pixel and adds no triangles.
TEST(Meters, FillsLeaveOutStepsWhereTheCurvesMeet) {
  harness::Session s;
  const theme::Rgba fill = theme::rgb(1, 2, 3);
  const std::vector<ImVec2> upper{{0, 100}, {10, 100}, {20, 100}, {30, 90}, {40, 100}, {50, 100}};
  const std::vector<ImVec2> lower{{0, 100}, {10, 100}, {20, 100}, {30, 100}, {40, 100}, {50, 100}};
  ImDrawData* d = s.frame([&](ui::Ui& ui) { fill_between(ui.painter, upper, lower, fill); });
  int triangles = 0;
  const ImU32 c = theme::to_im(fill);
  for (int l = 0; l < d->CmdListsCount; ++l) {
    const ImDrawList& list = *d->CmdLists[l];
    for (const ImDrawCmd& cmd : list.CmdBuffer)
      for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3)
        triangles += list.VtxBuffer[static_cast<int>(cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + t)])].col == c;
  }
  EXPECT_EQ(triangles, 4);  // the steps from 20 to 30 and from 30 to 40
  EXPECT_EQ(box_of(d, fill).Min.y, 90);
}

// A ring holding exactly one period-aligned window of a full-scale sine on FFT bin k.
void sine_on_bin(dsp::TapRing& ring, double k, int n = 8192) {
  for (int i = 0; i < n; ++i) ring.write(static_cast<float>(std::sin(2 * std::numbers::pi * k * i / 8192)));
}

// An axis whose single display bin sits at the frequency of FFT bin `k` at 48 kHz.
FreqAxis axis_on_bin(double k) {
  const double f = k * 48000.0 / 8192;
  return FreqAxis{0, 0, 100, 100, f / 2, f * 2};
}

TEST(Analyzer, WideBinsAverageNarrowBinsInterpolate) {
  {
    Analyzer a;
    dsp::TapRing ring(8192);
    sine_on_bin(ring, 1707);  // 10 kHz: the band spans FFT bins 1611 to 1807
    a.update(ring, axis_on_bin(1707), 1, 48000, 1.0f / 30, 0);
    // The Hann window puts the sine on three bins (1, 1/4, 1/4 of its power); 197 bins share it.
    EXPECT_NEAR(a.display[0], 10 * std::log10(1.5 / 197), 0.05);
  }
  const struct {
    double sine, centre, tilt, expected;
  } narrow[] = {
      {4, 4, 0, 0.0},                                           // on the bin: 0 dB
      {4, 4.5, 0, (0 + 20 * std::log10(0.5)) / 2},              // halfway to the -6 dB neighbour
      {4, 4, 4.5, 4.5 * std::log2(4 * 48000.0 / 8192 / 1000)},  // tilted about 1 kHz
  };
  for (const auto& c : narrow) {
    Analyzer a;
    dsp::TapRing ring(8192);
    sine_on_bin(ring, c.sine);
    a.update(ring, axis_on_bin(c.centre), 1, 48000, 1.0f / 30, static_cast<float>(c.tilt));
    EXPECT_NEAR(a.display[0], c.expected, 0.05) << c.centre;
  }
}

TEST(Analyzer, RisesQuicklyFallsSteadilyAndGoesQuietWhenIdle) {
  Analyzer a;
  EXPECT_TRUE(a.silent());
  dsp::TapRing ring(8192);
  sine_on_bin(ring, 4);
  const FreqAxis axis = axis_on_bin(4);
  a.update(ring, axis, 1, 48000, 0.01f, 0);  // 30 % of the way from -140 to 0
  EXPECT_NEAR(a.display[0], -140 * 0.7f, 0.05);
  EXPECT_FALSE(a.silent());
  a.update(ring, axis, 2, 48000, 0.01f, 0);  // a new bin count starts over at -140
  ASSERT_EQ(a.display.size(), 2u);
  EXPECT_GT(a.display[1], -140);  // reset to -140, then this update's rise
  a.display = {-120.5f, -130};
  EXPECT_TRUE(a.silent());
  a.display = {-20.0f};
  a.update(ring, axis, 1, 48000, 0.05f, 0);  // the ring has not moved for 0.06 s: still analysed
  EXPECT_NEAR(a.display[0], 0, 0.05);        // 30 x dt of the gap is all of it
  a.display = {10.0f};
  a.update(ring, axis, 1, 48000, 0.05f, 0);  // louder than the level: falls 26 dB/s, not below it
  EXPECT_NEAR(a.display[0], 10 - 1.3f, 1e-4);
  a.update(ring, axis, 1, 48000, 0.05f, 0);  // idle reaches 0.15 s: falling toward -140
  EXPECT_NEAR(a.display[0], 10 - 2.6f, 1e-4);
  a.update(ring, axis, 1, 48000, 0.05f, 0);
  EXPECT_NEAR(a.display[0], 10 - 3.9f, 1e-4);
  a.display = {-139.5f};
  a.update(ring, axis, 1, 48000, 0.05f, 0);
  EXPECT_EQ(a.display[0], -140.0f);
  a.display = {-160.0f};  // below the floor it rises toward it
  a.update(ring, axis, 1, 48000, 0.01f, 0);
  EXPECT_NEAR(a.display[0], -160 + 0.3f * 20, 1e-4);
  // New audio resets the idle time.
  ring.write(0.0f);
  a.display = {-50.0f};
  a.update(ring, axis, 1, 48000, 1.0f / 30, 0);
  EXPECT_NEAR(a.display[0], 0, 0.5);

  a.display = {-100, -20, 5};
  const auto pts = a.points(ImRect(0, 0, 300, 100), -60, 0);
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0], ImVec2(50, 100));
  EXPECT_NEAR(pts[1].y, 100 - 100 * 40.0f / 60, 1e-4);
  EXPECT_EQ(pts[2], ImVec2(250, 0));
}

}  // namespace
}  // namespace plenvor::panels::kit
