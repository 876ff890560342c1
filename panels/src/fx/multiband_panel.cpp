/*
 * Draws the multiband compressor as three coloured spans over a frequency axis, with a strip of
 * knobs for each band. The plot reads both crossovers from the host, turns them into the edges of
 * the spans, and paints tints, spectra, bands and crossover handles in that order, so the handles
 * end up on top. BANDS, the edges and the tap's meters all run from low to high and are matched by
 * index. Thresholds can be changed both by their lines and by their knobs, which work on the same
 * parameters.
 */
#include "fx/multiband_panel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "dsp/more/multiband_params.h"
#include "dsp/param_ref.h"
#include "fx/dynamics/analyser_feed.h"
#include "fx/dynamics/kit.h"
#include "fx/dynamics/panels.h"
#include "kit/fmt.h"
#include "kit/grids.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx {

namespace {

// Evaluated while compiling, which lets the constant BANDS table hold the parameter references.
consteval dsp::ParamRef multiband(std::string_view name) {
  return dsp::param_ref(dsp::more::MULTIBAND_PARAMS, name);
}

using dynamics::opacity;
using theme::rgb;
using widgets::Align;

// The multiband's tap: audio rings of the input and output; meters of each band's reduction and level.
constexpr size_t RING_INPUT = 6, RING_OUTPUT = 7;
// The first meter of each group of three; the band's index is added to it, so HIGH reads its
// reduction from meter 2 and its level from meter 5.
constexpr size_t METER_GR = 0, METER_LEVEL = 3;

constexpr theme::Rgba GREY = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba LINE = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba LABEL_FILL = rgb(0x2A, 0x2E, 0x33);
constexpr theme::Rgba LABEL_EDGE = rgb(0x0A, 0x0B, 0x0C);
constexpr theme::Rgba LABEL_TEXT = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);
constexpr theme::Rgba GR_BAR{0x7B, 0x3A, 0x29, 140};
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};
constexpr widgets::Anchor CENTRE{Align::Centre, Align::Centre};

// The fixed part of a band: its caption, its colour and the parameters its strip and threshold
// line edit.
struct Band {
  std::string_view upper;
  theme::Rgba colour;
  dsp::ParamRef threshold, ratio, gain;
};
// The order matters: the index also picks the band's meters and its pair of edges in the plot.
constexpr std::array<Band, 3> BANDS{{
    {"LOW", rgb(0xD4, 0x6A, 0x6A), multiband("low_threshold_db"), multiband("low_ratio"),
     multiband("low_gain_db")},
    {"MID", rgb(0xE3, 0xA5, 0x45), multiband("mid_threshold_db"), multiband("mid_ratio"),
     multiband("mid_gain_db")},
    {"HIGH", rgb(0x4F, 0xB3, 0xC8), multiband("high_threshold_db"), multiband("high_ratio"),
     multiband("high_gain_db")},
}};

const dynamics::SpectrumLook INPUT_LOOK{{0x0F, 0x10, 0x12, 35}, {0x01, 0x01, 0x01, 2}, {0x37, 0x3C, 0x43, 127}, 1.2f};
const dynamics::SpectrumLook OUTPUT_LOOK{
    {0x17, 0x17, 0x16, 25}, {0x02, 0x02, 0x02, 2}, {0xC5, 0xC3, 0xBE, 216}, 1.2f};

// The part of a band that changes per frame. The reduction is a positive number of dB or zero, and
// the level is -120 when there is no tap.
struct BandDraw {
  float a, b;  // span
  theme::Rgba colour;
  float gr, level;
};

// Draws one band's reduction bar, captions, threshold line and level bar. It relies on the
// caller's clip rectangle, which also limits the area that can be grabbed.
void band(const Fx& fx, ui::Ui& ui, const ImRect& t, const model::Plugin& snapshot, const Band& info,
          const BandDraw& d) {
  ImDrawList* p = ui.painter;
  // 24 dB or more fills half the plot's height. In a plot 240 high, 6 dB gives 0.25 * 120 = 30
  // points; bars of half a point or less are skipped.
  const float h = std::min(std::max(d.gr / 24, 0.0f), 1.0f) * t.GetHeight() / 2;
  if (h > 0.5f) p->AddRectFilled(ImVec2(d.a + 3, t.Min.y + 20), ImVec2(d.b - 3, t.Min.y + 20 + h), theme::to_im(GR_BAR), 2);
  widgets::caps(ui.cx, p, ImVec2(d.a + 8, t.Min.y + 10), LEFT_CENTRE, info.upper, d.colour);
  // The minus sign is added by hand because the reduction is positive. The test keeps a tiny value
  // such as 0.04 from reading "-0.0 dB".
  const std::string gr_text = d.gr < 0.05f ? "0.0 dB" : "-" + kit::fixed(d.gr, 1) + " dB";
  widgets::num(ui.cx, p, ImVec2(d.b - 8, t.Min.y + 10), RIGHT_CENTRE, gr_text, 9.5f,
               d.gr > 0.05f ? dynamics::colours::REDUCTION : GREY);

  const std::string_view name = info.threshold.name();
  const double thr = fx.host.model(info.threshold);
  const float y = multiband_level_y(t, thr);
  // The same 46 points that multiband_level_y sets aside. Dividing by its 60 dB span gives the
  // drag map points per dB, so the two must change together: a plot 286 high gives 240 / 60 = 4.
  const float plot_h = t.GetHeight() - 46;
  // Starts 8 points in from the band's edges, while a crossover's grab area reaches only 6 points
  // to each side, so the two do not compete for the pointer.
  ImRect area(d.a + 8, y - 6, d.b - 8, y + 6);
  area.ClipWith(ImRect(p->GetClipRectMin(), p->GetClipRectMax()));
  const ui::Response r = ui::interact(ui, area, ui.make_id("grab", snapshot.id, name), ui::DRAG);
  param::drag_param(fx.host, ui, r, info.threshold, param::vertical_map(plot_h / 60, 0.25));
  const bool hot = r.hovered || r.dragged;
  if (hot) ui.cx.set_cursor(ui::Cursor::ResizeVertical);
  p->AddLine(ImVec2(d.a + 4, y), ImVec2(d.b - 4, y), theme::to_im(hot ? WHITE : d.colour), hot ? 2.0f : 1.5f);
  widgets::num(ui.cx, p, ImVec2((d.a + d.b) / 2, y - 8), CENTRE, kit::show(kit::Fmt::Db, thr), 9, d.colour);
  // The bar rises from the plot's -60 dB line, so lower levels have nothing to show. It becomes
  // more opaque once the level passes the threshold.
  if (fx.live && d.level > -60) {
    const theme::Rgba c = opacity(d.colour, d.level > thr ? 242 : 102);
    p->AddRectFilled(ImVec2(d.b - 9, multiband_level_y(t, d.level)), ImVec2(d.b - 5, t.Max.y - 16), theme::to_im(c), 1);
  }
}

// The line stands at `x` while the label prints `shown`. For the high crossover these can differ,
// since its line may be drawn further right than its value.
void crossover(const Fx& fx, ui::Ui& ui, const ImRect& t, const model::Plugin& snapshot, float x,
               double shown, dsp::ParamRef param, const param::Mapping& map) {
  ImDrawList* p = ui.painter;
  const ui::Response r = ui::interact(ui, ImRect(x - 6, t.Min.y, x + 6, t.Max.y),
                                      ui.make_id("grab", snapshot.id, param.name()), ui::DRAG);
  param::drag_param(fx.host, ui, r, param, map);
  const bool hot = r.hovered || r.dragged;
  if (hot) ui.cx.set_cursor(ui::Cursor::ResizeHorizontal);
  p->AddLine(ImVec2(x, t.Min.y), ImVec2(x, t.Max.y), theme::to_im(hot ? WHITE : LINE), hot ? 2.0f : 1.0f);
  const ImRect box(x - 27, t.Max.y - 33.5f, x + 27, t.Max.y - 18.5f);
  kit::fill(p, box, 3, LABEL_FILL);
  kit::stroke_inside(p, box, 3, 1, LABEL_EDGE);
  widgets::num(ui.cx, p, box.GetCenter(), CENTRE, kit::fmt_hz(shown), 8.5f, LABEL_TEXT);
}

void plot(const Fx& fx, ui::Ui& ui, const ImRect& t, const model::Plugin& snapshot, FxView& view) {
  ImDrawList* p = ui.painter;
  kit::well(p, t);
  p->PushClipRect(kit::inset(t, -1).Min, kit::inset(t, -1).Max, true);
  const kit::FreqAxis axis = multiband_axis(t);
  kit::grid(axis, ui);
  const double low = fx.host.model(multiband("low_freq")), high = fx.host.model(multiband("high_freq"));
  // The high line is placed by multiband_high_drawn, which keeps the MID span from vanishing or
  // turning inside out.
  const float x_low = axis.x_of(low), x_high = axis.x_of(multiband_high_drawn(low, high));
  const float edges[] = {t.Min.x, x_low, x_high, t.Max.x};
  for (size_t i = 0; i < 3; ++i) {
    const theme::Rgba c = snapshot.dim ? GREY : BANDS[i].colour;
    p->AddRectFilled(ImVec2(edges[i], t.Min.y), ImVec2(edges[i + 1], t.Max.y),
                     theme::to_im(theme::alpha(c, snapshot.dim ? 0.02f : 0.06f)));
  }
  const dsp::FxTap* tap = view.tap.get();
  // The output ring has the highest index used here, so this one test covers the input ring too.
  const bool spectra = tap && tap->rings().size() > RING_OUTPUT;
  if (spectra) {
    // One bin for every two points of width, within limits: 900 wide gives 450, 100 wide gives 64
    // rather than 50, and 1400 wide gives 640 rather than 700.
    const size_t bins = std::clamp<size_t>(static_cast<size_t>(t.GetWidth() / 2), 64, 640);
    dynamics::spectrum(ui, view.spectra[0], tap->ring(RING_INPUT), tap->sr(), axis, t, bins, 4.5f, INPUT_LOOK,
                       t.Max.y);
    dynamics::spectrum(ui, view.spectra[1], tap->ring(RING_OUTPUT), tap->sr(), axis, t, bins, 4.5f, OUTPUT_LOOK,
                       t.Max.y);
  }
  for (size_t i = 0; i < 3; ++i) {
    const float gr = tap ? tap->meter(METER_GR + i) : 0.0f;
    const float level = tap ? tap->meter(METER_LEVEL + i) : -120.0f;
    // The limits hold a span inside the plot when a crossover lies past the axis. A low crossover
    // of 18000 puts the high line at 27000 or above, and the axis ends at 24000.
    const BandDraw d{std::max(edges[i], t.Min.x), std::min(edges[i + 1], t.Max.x),
                     snapshot.dim ? GREY : BANDS[i].colour, gr > 0 ? gr : 0.0f, level};
    band(fx, ui, t, snapshot, BANDS[i], d);
  }
  crossover(fx, ui, t, snapshot, x_low, low, multiband("low_freq"), param::freq_axis_map(axis));
  // The high crossover needs its own map because its line may not stand at its parameter's value.
  crossover(fx, ui, t, snapshot, x_high, high, multiband("high_freq"), multiband_high_map(axis, low));
  p->PopClipRect();
}

// `sr` is the top of the knob row. The knobs sit a third of the strip apart, up to knob + 62: with
// a knob of 40, a strip 270 wide spaces them by 90 and one 400 wide by 102.
void strip(const Fx& fx, ui::Ui& ui, const Band& info, float sa, float sb, float sr, float knob) {
  ui.painter->AddRectFilled(ImVec2(sa + 6, sr - 3), ImVec2(sb - 6, sr - 1), theme::to_im(opacity(info.colour, 204)), 1);
  const float p = std::min((sb - sa) / 3, knob + 62), mid = (sa + sb) / 2, y = sr + knob / 2 + 6;
  param::knob_fmt(fx.host, ui, info.threshold, "THRESH", info.colour, {}, mid - p, y, knob);
  param::knob_fmt(fx.host, ui, info.ratio, "RATIO", info.colour, {}, mid, y, knob);
  param::knob_fmt(fx.host, ui, info.gain, "GAIN", info.colour, {}, mid + p, y, knob);
}

// A wide panel puts the three strips and the shared attack and release knobs in one row. A narrow
// one has LOW and MID above, and HIGH with the shared knobs one pitch below.
void knobs(const Fx& fx, ui::Ui& ui, const MultibandLayout& l) {
  const ImRect& k = l.knobs;
  const float w = k.GetWidth(), r0 = k.Min.y + 8, r1 = r0 + l.pitch;
  const auto at = [&](float f) { return k.Min.x + w * f; };
  float a, b, line;
  if (l.wide) {
    strip(fx, ui, BANDS[0], at(0), at(0.27f), r0, l.knob);
    strip(fx, ui, BANDS[1], at(0.27f), at(0.54f), r0, l.knob);
    strip(fx, ui, BANDS[2], at(0.54f), at(0.81f), r0, l.knob);
    a = at(0.82f), b = at(1), line = r0 + 3 + l.knob / 2 + 2;
  } else {
    strip(fx, ui, BANDS[0], at(0), at(0.5f), r0, l.knob);
    strip(fx, ui, BANDS[1], at(0.5f), at(1), r0, l.knob);
    strip(fx, ui, BANDS[2], at(0), at(0.5f), r1, l.knob);
    a = at(0.55f), b = at(0.95f), line = r1 + 3 + l.knob / 2 + 2;
  }
  // The two knobs stand half of `p` either side of the middle. In a wide well from 0 to 1000 with
  // a knob of 40, the block from 820 to 1000 gives p = 90 and centres at 865 and 955.
  const float p = std::min((b - a) / 2, l.knob + 62), mid = (a + b) / 2;
  param::knob_fmt(fx.host, ui, multiband("attack_ms"), "ATTACK", LINE, {}, mid - p / 2, line, l.knob);
  param::knob_fmt(fx.host, ui, multiband("release_ms"), "RELEASE", LINE, {}, mid + p / 2, line, l.knob);
}

}  // namespace

// The width alone decides between one and two knob rows, and the frame must be asked for the same
// number.
MultibandLayout multiband_layout(const ImRect& rect) {
  const bool wide = rect.GetWidth() >= dynamics::WIDE_FROM;
  const dynamics::FrameRects f = dynamics::frame_rects(rect, wide ? 1 : 2);
  return {f.top, f.knobs, f.knob, f.pitch, wide};
}

kit::FreqAxis multiband_axis(const ImRect& t) { return {t.Min.x, t.Min.y, t.Max.x, t.Max.y, 16, 24000}; }

// Leaves 30 points free above 0 dB and 16 below -60 dB. In a plot from 0 to 286, 0 dB lies at 30,
// -30 dB at 150, and -60 dB or less at 270.
float multiband_level_y(const ImRect& t, double db) {
  const double f = std::clamp((db + 60) / 60, 0.0, 1.0);
  return (t.Max.y - 16) - static_cast<float>(f) * (t.GetHeight() - 46);
}

// For display only; the parameter keeps its value. With low at 1000, a high of 1200 is drawn at
// 1500 and one of 3000 stays put.
double multiband_high_drawn(double low, double high) { return std::max(high, 1.5 * low); }

// Starts from the drawn position, so the line follows the pointer from where it was seen: with low
// at 1000 and high at 1200, the offset is added to the x of 1500. The axis and `low` are captured
// by copy, so the mapping does not depend on the caller's variables.
param::Mapping multiband_high_map(const kit::FreqAxis& axis, double low) {
  return param::offset_mapping(
      [axis, low](double s, double dx, double) {
        return axis.freq_at(axis.x_of(multiband_high_drawn(low, s)) + static_cast<float>(dx));
      },
      1.0);
}

void multiband_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view) {
  const MultibandLayout l = multiband_layout(rect);
  // Repeats the row count chosen in multiband_layout; a different number here would part the frame
  // from the pieces drawn into it.
  dynamics::frame(ui, rect, l.wide ? 1 : 2);
  plot(fx, ui, l.top, snapshot, view);
  kit::well_frame(ui.painter, l.top);
  knobs(fx, ui, l);
}

}  // namespace plenvor::panels::fx
