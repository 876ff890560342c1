#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fx/dynamics/filters_db.h"
#include "fx/dynamics/hist.h"
#include "fx/dynamics/kit.h"
#include "harness/gui_session.h"
#include "panels/vec_eq.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::dynamics {
namespace {

constexpr float NA_N = std::numeric_limits<float>::quiet_NaN();

TEST(DynamicsKit, FrameSwitchesToTheWideLayoutAt780Points) {
  const struct {
    float width;
    int rows;
    float margin, knob, pitch;
  } cases[] = {
      {779, 1, 8, 30, 64},
      {780, 1, 12, 44, 78},
      {600, 2, 8, 30, 71},  // two rows: knob + 41
      {1040, 2, 12, 44, 85},
  };
  for (const auto& c : cases) {
    const ImRect rect(10, 20, 10 + c.width, 520);
    const FrameRects f = frame_rects(rect, c.rows);
    EXPECT_EQ(f.wide, c.width >= 780) << c.width;
    EXPECT_EQ(f.knob, c.knob) << c.width;
    EXPECT_EQ(f.pitch, c.pitch) << c.width;
    const float well = c.pitch * static_cast<float>(c.rows) + 8;
    EXPECT_EQ(f.knobs.Min.x, rect.Min.x + c.margin);
    EXPECT_EQ(f.knobs.Max.x, rect.Max.x - c.margin);
    EXPECT_EQ(f.knobs.Max.y, rect.Max.y - c.margin);
    EXPECT_EQ(f.knobs.GetHeight(), well) << c.width << " x " << c.rows;
    EXPECT_EQ(f.top.Min, ImVec2(rect.Min.x + c.margin, rect.Min.y + c.margin));
    EXPECT_EQ(f.top.Max.y, f.knobs.Min.y - 8);
  }
}

TEST(DynamicsKit, ReductionTextAndColumnValue) {
  EXPECT_EQ(reduction_text(0.04f), "0.0");
  EXPECT_EQ(reduction_text(0), "0.0");
  EXPECT_EQ(reduction_text(NA_N), "0.0");
  EXPECT_EQ(reduction_text(6.0f), "-6.0");
  EXPECT_EQ(reduction_text(3.24f), "-3.2");
  EXPECT_EQ(reduction_text(24.96f), "-25.0");
}

// A tap with one history ring holding the given values, newest last.
std::unique_ptr<dsp::FxTap> tap_with(std::initializer_list<float> values) {
  auto tap = std::make_unique<dsp::FxTap>(1, 1024);
  for (const float v : values) tap->ring(0).write(v);
  return tap;
}

TEST(DynamicsKit, HistLevelMapsAmplitudesOnTheDbScale) {
  const auto tap = tap_with({1.0f, 0.001f, 0.0f, NA_N, 0.1f, 2.0f});
  const Hist hist{*tap, ImRect(0, 0, 100, 60), 6, -60, 0};
  const std::vector<ImVec2> p = hist.level_points(0);
  ASSERT_EQ(p.size(), 6u);
  const float expected_y[] = {0, 60, 60, 60, 20, 0};  // 1.0 top; -60 dB, silence, NaN bottom; -20 dB
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_NEAR(p[i].y, expected_y[i], 1e-3) << i;
    EXPECT_NEAR(p[i].x, 20.0f * static_cast<float>(i), 1e-4) << i;  // newest at the right edge
  }
  // Fewer values than shown: zeros in front, the newest still at the right edge.
  const Hist longer{*tap, ImRect(0, 0, 100, 60), 11, -60, 0};
  const std::vector<ImVec2> q = longer.level_points(0);
  ASSERT_EQ(q.size(), 11u);
  EXPECT_EQ(q[4].y, 60);
  EXPECT_NEAR(q[10].x, 100, 1e-4);
  EXPECT_NEAR(q[10].y, 0, 1e-4);
}

TEST(DynamicsKit, HistReductionHangsFromTheTop) {
  const auto tap = tap_with({3, 100, -2, NA_N, 0});
  const Hist hist{*tap, ImRect(0, 10, 50, 130), 5, -60, 0};
  const std::vector<ImVec2> p = hist.gr_points(0);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_NEAR(p[0].y, 16, 1e-4);  // 3 dB of a 60 dB scale over 120 points
  EXPECT_EQ(p[1].y, 130);         // clamped to the bottom edge
  EXPECT_EQ(p[2].y, 10);
  EXPECT_EQ(p[3].y, 10);
  EXPECT_EQ(p[4].y, 10);
}

TEST(DynamicsKit, HistNowIsTheLargestOfTheNewestFour) {
  EXPECT_EQ(Hist({*tap_with({0.9f, 0.2f, 0.5f, NA_N, 0.1f}), ImRect(), 4, -60, 0}).now(0), 0.5f);
  EXPECT_EQ(Hist({*tap_with({-0.2f, -1, -3, -0.1f}), ImRect(), 4, -60, 0}).now(0), 0);
  EXPECT_EQ(Hist({*tap_with({}), ImRect(), 4, -60, 0}).now(0), 0);
}

// The number of vertices a drawing adds.
template <class Draw>
int vertices_of(ui::Ui& ui, Draw draw) {
  const int before = ui.painter->VtxBuffer.Size;
  draw();
  return ui.painter->VtxBuffer.Size - before;
}

TEST(DynamicsKit, CaptionRowsLeaveOutWhatDoesNotFit) {
  harness::Session s(ImVec2(600, 200));
  const widgets::Anchor left{widgets::Align::Start, widgets::Align::Centre};
  const theme::Rgba red = theme::rgb(200, 60, 60), blue = theme::rgb(60, 60, 200);
  s.frame(
      [](ui::Ui& ui) { title(ui, ImRect(0, 0, 10, 10), "GAIN REDUCTION LONG CAPTIONS"); });  // bakes fonts
  s.frame([&](ui::Ui& ui) {
    // Spacing counts characters, not bytes: three in "A·B".
    const std::string_view dotted =
        "A\xC2\xB7"
        "B";
    const auto [width, extra] = text_w(ui.cx, dotted, theme::Family::Proportional, 9.5f, 0.9f);
    EXPECT_NEAR(extra, 2.7f, 1e-5);
    const float plain = text_w(ui.cx, dotted, theme::Family::Proportional, 9.5f, 0).first;
    EXPECT_GT(plain, 10);
    EXPECT_NEAR(width, plain + 2.7f, 1e-4);

    // The title and the first item fit, the second does not: no value text either.
    const Item items[] = {{"INPUT", red}, {"A VERY LONG SECOND CAPTION", blue}};
    const float title_w = text_w(ui.cx, "GR", theme::Family::Proportional, 9.5f, 0.9f).first;
    const float first_w = text_w(ui.cx, "INPUT", theme::Family::Proportional, 9.5f, 0.9f).first;
    const ImRect narrow(0, 0, 8 + title_w + 14 + first_w + 12 + 40 + 8, 20);
    const int drawn = vertices_of(ui, [&] { head(ui, narrow, "GR", items, "-3.0", red); });
    const int expected = vertices_of(ui, [&] {
      widgets::caps(ui.cx, ui.painter, ImVec2(8, 10), left, "GR", red);
      widgets::caps(ui.cx, ui.painter, ImVec2(8 + title_w + 14, 10), left, "INPUT", red);
    });
    EXPECT_EQ(drawn, expected);
    // With room for everything, the value text is drawn too.
    EXPECT_GT(vertices_of(ui, [&] { head(ui, ImRect(0, 0, 600, 20), "GR", items, "-3.0", red); }), expected);

    // Neither title fits beside the legend: only the legend is drawn.
    const Item legend[] = {{"IN", red}, {"OUT", blue}};
    const float legend_w = text_w(ui.cx, "IN", theme::Family::Proportional, 9.5f, 0.9f).first +
                           text_w(ui.cx, "OUT", theme::Family::Proportional, 9.5f, 0.9f).first + 40;
    const ImRect tight(0, 0, legend_w + 20, 20);
    const int legend_only = vertices_of(ui, [&] { head_key(ui, tight, "", "", legend); });
    EXPECT_EQ(vertices_of(ui, [&] { head_key(ui, tight, "LONG TITLE", "SHORT", legend); }), legend_only);
    // An empty legend tests the title against the right edge plus one point.
    const float t_w = text_w(ui.cx, "T", theme::Family::Proportional, 9.5f, 0.9f).first;
    EXPECT_GT(vertices_of(ui, [&] { head_key(ui, ImRect(0, 0, t_w + 17.5f, 20), "LONG TITLE", "T", {}); }),
              0);
    EXPECT_EQ(vertices_of(ui, [&] { head_key(ui, ImRect(0, 0, t_w + 16.5f, 20), "LONG TITLE", "T", {}); }),
              0);
  });
}

TEST(DynamicsKit, FiltersDbSumsSectionResponsesOnTheAxis) {
  const kit::FreqAxis axis{0, 0, 600, 100, 20, 20000};
  const float at_1k = axis.x_of(1000), at_100 = axis.x_of(100), right = axis.right;
  const std::vector<float> xs = {at_100, at_1k, right};
  const float fs = 48000;

  for (const float v : filters_db({}, axis, xs, fs)) EXPECT_EQ(v, 0);

  // A peak section's gain at its own frequency is its gain in dB; a cookbook low-pass at its
  // corner is 20 log10(Q); responses of sections add in dB.
  const FilterSection peak{dsp::FilterKind::Peak, 1000, 1, 6};
  const FilterSection low{dsp::FilterKind::LowPass, 1000, 0.7071f, 0};
  const FilterSection peaks[] = {peak};
  EXPECT_NEAR(filters_db(peaks, axis, xs, fs)[1], 6.0f, 0.02f);
  const FilterSection lows[] = {low};
  EXPECT_NEAR(filters_db(lows, axis, xs, fs)[1], 20 * std::log10(0.7071f), 0.02f);
  const FilterSection both[] = {peak, low};
  const std::vector<float> sum = filters_db(both, axis, xs, fs);
  EXPECT_NEAR(sum[1], 6.0f + 20 * std::log10(0.7071f), 0.03f);
  EXPECT_NEAR(sum[0], filters_db(peaks, axis, xs, fs)[0] + filters_db(lows, axis, xs, fs)[0], 1e-4);

  // At 22.05 kHz of sample rate the axis's top (20 kHz) lies above 0.49 x fs: evaluated there.
  const kit::FreqAxis capped{0, 0, 600, 100, 20, 0.49 * 22050};
  const float fs_low = 22050;
  const FilterSection shelf[] = {{dsp::FilterKind::HighShelf, 3000, 0.7071f, -9}};
  const std::vector<float> ends = {right};
  EXPECT_NEAR(filters_db(shelf, axis, ends, fs_low)[0], filters_db(shelf, capped, ends, fs_low)[0], 1e-3);
}

}  // namespace
}  // namespace plenvor::panels::fx::dynamics
