/*
 * Turns curves of 60 gains in dB into a picture on a logarithmic frequency axis. spectra() first
 * asks spectra_scale for the band and the dB range that suit the data, and then maps grid, curves
 * and shading through that one scale, so they line up. It paints from back to front: grid, curves,
 * the shade over what lies outside the band, then the legend and the frequency numbers. Nothing is
 * kept between frames.
 */
#include "tovrin/tone_curves.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "tovrin/zozoziv.h"

namespace plenvor::panels::tovrin {
namespace {

using namespace zozoziv;

constexpr size_t POINTS = 60;
// x() divides by this, which puts 16 kHz on the right edge. The 30 in x() and the limits in
// drawn() belong to the same axis and have to change with it.
constexpr double LN_SPAN = 6.279146619559763;  // ln(16000 / 30)
constexpr Rgba RECORD = rgb(0x84, 0x8C, 0x98);
constexpr Rgba GRID{7, 7, 7, 8};
constexpr Rgba SHADE{5, 6, 7, 158};
constexpr float GRID_HZ[] = {50, 100, 200, 500, 1000, 2000, 5000, 10000};
constexpr const char* GRID_TEXT[] = {"50", "100", "200", "500", "1k", "2k", "5k", "10k"};

float hz_at(size_t i) { return 25.0f * std::exp2(static_cast<float>(i) / 6.0f); }
bool drawn(size_t i) { return hz_at(i) >= 30.0f && hz_at(i) <= 16000.0f; }

ImU32 im(Rgba c) { return theme::to_im(c); }

// Both envelopes must be complete; a report lacking one falls back to the cabinet curve. curves()
// and spectra_scale rely on this check when they reach into d.report.
bool report_mode(const Derived& d) {
  return d.report && d.report->target_env.size() == POINTS && d.report->result_env.size() == POINTS;
}

// The largest value of the drawn points inside the matched band; NaN values skipped.
double band_peak(const std::vector<float>& db, float lo, float hi, double peak) {
  // The peak is passed in and handed back, so calls can be chained over several curves. NaN stands
  // for nothing found so far, and a curve of the wrong length leaves it as it was.
  if (db.size() != POINTS) return peak;
  for (size_t i = 0; i < POINTS; ++i)
    if (drawn(i) && hz_at(i) >= lo && hz_at(i) <= hi && !std::isnan(db[i]))
      peak = std::isnan(peak) ? db[i] : std::max(peak, static_cast<double>(db[i]));
  return peak;
}

void legend(ui::Ui& ui, const ImRect& rect, const Derived& d, const SpectraScale& s) {
  ImDrawList* p = ui.painter;
  const float x0 = rect.Min.x, y = rect.Min.y + 7;
  const auto key_line = [&](float x, Rgba c) { kit::line(p, ImVec2(x, y), ImVec2(x + 12, y), im(c), 1.2f); };
  if (s.report) {
    key_line(x0, RECORD);
    const ImRect first = label(ui.cx, p, LEFT_CENTRE, "THE RECORD", CAPTION, x0 + 18, y);
    key_line(first.Max.x + 18, ACCENT);
    label(ui.cx, p, LEFT_CENTRE, "THE CAPTURED TONE", CAPTION, first.Max.x + 36, y);
  } else {
    key_line(x0, ACCENT);
    const char* title = !d.capture_summary ? "STARTING RIG CABINET"
                        : d.capture_cab    ? "CABINET AFTER THE CAPTURE"
                                           : "NO CABINET ADDED";
    label(ui.cx, p, LEFT_CENTRE, title, CAPTION, x0 + 18, y);
  }
  char hi[16];
  // One decimal, with a ".0" cut off below: 5000 Hz becomes "5.0" and then "5".
  std::snprintf(hi, sizeof hi, "%.1f", s.hi_hz / 1000.0);
  std::string top = hi;
  if (top.ends_with(".0")) top.resize(top.size() - 2);
  label(ui.cx, p, RIGHT_CENTRE, "MATCHED " + std::to_string(static_cast<int>(s.lo_hz)) + " HZ \xE2\x80\x93 " + top + " KHZ",
        DISABLED, rect.Max.x, y);
}

void curves(ImDrawList* p, const Derived& d, const SpectraScale& s, bool compact) {
  const float step = compact ? 5.0f : 9.0f;
  if (s.report) {
    const std::vector<ImVec2> a = curve_points(s, d.report->target_env), b = curve_points(s, d.report->result_env);
    kit::fill_between(p, a, b, Rgba{7, 11, 11, 12});
    std::vector<ImVec2> shifted(a);
    for (ImVec2& q : shifted) q = kit::to_gui(q);
    kit::stroke(p, shifted.data(), static_cast<int>(shifted.size()), im(RECORD), ImDrawFlags_None, 1.1f);
    ghost_echo(p, b, ACCENT, 2, step);
    glow_line(p, b, ACCENT, 1.4f);
    return;
  }
  // Without a full cabinet curve the picture keeps its grid and shading but gets no line.
  if (d.cab_db.size() != POINTS) return;
  const std::vector<ImVec2> c = curve_points(s, d.cab_db);
  kit::fill_grad(p, c, Rgba{9, 14, 14, 15}, Rgba{9, 14, 14, 15}, s.bottom);
  ghost_echo(p, c, ACCENT, 2, step);
  glow_line(p, c, Rgba{132, 195, 202, 216}, 1.3f);
}

}  // namespace

float SpectraScale::x(double hz) const {
  // The floor of 1 Hz keeps the logarithm finite. About 693 Hz lands in the middle, and
  // frequencies off the axis fall outside left and right, where the clip cuts them.
  return static_cast<float>(left + (right - left) * std::log(std::max(hz, 1.0) / 30.0) / LN_SPAN);
}

float SpectraScale::y(double db) const {
  // Values beyond the range stop 5 percent outside it, so a deep dip leaves the plot without
  // sending points far away. The range must not be empty, which the fixed spans in spectra_scale
  // ensure.
  const double t = std::clamp((db - bottom_db) / (top_db - bottom_db), -0.05, 1.05);
  return static_cast<float>(bottom - (bottom - top) * t);
}

SpectraScale spectra_scale(const ImRect& rect, const Derived& d, bool compact) {
  SpectraScale s;
  s.report = report_mode(d);
  if (d.instrument == 1) s.lo_hz = 30, s.hi_hz = 5000;
  double peak = NAN;
  if (s.report) {
    peak = band_peak(d.report->target_env, s.lo_hz, s.hi_hz, peak);
    peak = band_peak(d.report->result_env, s.lo_hz, s.hi_hz, peak);
  } else {
    peak = band_peak(d.cab_db, s.lo_hz, s.hi_hz, peak);
  }
  if (std::isnan(peak)) peak = 0;
  // Rounds up to a multiple of 6 with at least 7 dB above the peak. A peak of 0 gives 12, and so a
  // bottom of -42 with a report or -30 for the cabinet curve.
  s.top_db = std::ceil((peak + 7) / 6) * 6;
  s.bottom_db = s.top_db - (s.report ? 54 : 42);
  s.left = rect.Min.x;
  s.right = rect.Max.x;
  s.top = rect.Min.y + (compact ? 4 : 26);
  s.bottom = rect.Max.y - (compact ? 4 : 16);
  return s;
}

std::vector<ImVec2> curve_points(const SpectraScale& s, const std::vector<float>& db) {
  std::vector<ImVec2> out;
  if (db.size() != POINTS) return out;
  out.reserve(54);
  for (size_t i = 0; i < POINTS; ++i)
    if (drawn(i)) out.emplace_back(s.x(hz_at(i)), s.y(db[i]));
  return out;
}

void spectra(ui::Ui& ui, const ImRect& rect, const Derived& d, bool compact) {
  ImDrawList* p = ui.painter;
  const SpectraScale s = spectra_scale(rect, d, compact);
  p->PushClipRect(ImVec2(rect.Min.x, rect.Min.y - 2), ImVec2(rect.Max.x, rect.Max.y + 2), true);
  // The inner clip ends just under the base line and holds back the curves; the outer one leaves
  // room for the numbers below. They are popped in reverse, the inner one before the numbers are
  // drawn.
  p->PushClipRect(ImVec2(rect.Min.x, rect.Min.y - 2), ImVec2(rect.Max.x, s.bottom + 1), true);
  for (const float hz : GRID_HZ) {
    // The numbers at the end repeat this rounding, so each sits centred under its line.
    const float x = std::round(s.x(hz)) + 0.5f;
    kit::line(p, ImVec2(x, s.top), ImVec2(x, s.bottom), im(GRID));
  }
  // Lines at multiples of 12 dB: a range of -30 to 12 gets -24, -12, 0 and 12.
  if (!compact)
    for (double db = std::ceil(s.bottom_db / 12) * 12; db <= s.top_db; db += 12) {
      const float y = std::round(s.y(db)) + 0.5f;
      kit::line(p, ImVec2(s.left, y), ImVec2(s.right, y), im(GRID));
    }
  const float base = std::round(s.bottom) + 0.5f;
  kit::line(p, ImVec2(s.left, base), ImVec2(s.right, base), im(HAIRLINE));
  curves(p, d, s, compact);
  // Painted after the curves so that it dims them too. For a bass the band starts at 30 Hz, the
  // left edge, and this first shade has no width.
  p->AddRectFilled(ImVec2(s.left, s.top - 20), ImVec2(s.x(s.lo_hz), s.bottom), im(SHADE));
  p->AddRectFilled(ImVec2(s.x(s.hi_hz), s.top - 20), ImVec2(s.right, s.bottom), im(SHADE));
  // The shade reaches up into the legend's row, so the legend has to come after it.
  if (!compact) legend(ui, rect, d, s);
  p->PopClipRect();
  if (!compact)
    for (size_t i = 0; i < std::size(GRID_HZ); ++i)
      widgets::num(ui.cx, p, ImVec2(std::round(s.x(GRID_HZ[i])) + 0.5f, rect.Max.y - 5), CENTRE, GRID_TEXT[i], 8.5f,
                   CAPTION);
  p->PopClipRect();
}

}  // namespace plenvor::panels::tovrin
