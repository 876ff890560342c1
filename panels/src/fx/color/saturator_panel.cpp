/*
 * Draws the saturator's editor body and sends the user's picks to the host. On each call
 * saturator_panel smooths two meter readings kept in the view's slots, reads the settings into a
 * SatCurve, computes the layout and packs all of it into a SatFrame for the stage functions. The
 * transfer, sine and harmonics pictures get their values from SatCurve::transfer, so a change
 * there moves all three together. Their point lists are cached per editor and plugin under a hash
 * of the settings they depend on, while the white reach line follows the live peak and is rebuilt
 * on each call.
 */
#include "fx/color/saturator_panel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>
#include <string_view>

#include "dsp/color/saturator/saturator_params.h"
#include "dsp/color/saturator/shape.h"
#include "dsp/param_ref.h"
#include "dsp/tap.h"
#include "fx/color/kit.h"
#include "fx/dynamics/kit.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx {

namespace {

// Being consteval, the lookup runs while compiling, so the drawing code pays for no table search
// by name.
consteval dsp::ParamRef saturator(std::string_view name) {
  return dsp::param_ref(dsp::color::saturator::SATURATOR_PARAMS, name);
}

using color::op;
using theme::rgb;
using widgets::Align;

namespace sat = dsp::color::saturator;

constexpr theme::Rgba RED = rgb(0xD4, 0x6A, 0x6A);
constexpr theme::Rgba GREEN = rgb(0x58, 0xB9, 0x8A);
constexpr theme::Rgba PUNISH = rgb(0xE0, 0x45, 0x40);
constexpr theme::Rgba CLEAN = rgb(0x57, 0xB8, 0x94);
constexpr theme::Rgba WARM = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba CRUSHED = rgb(0xE0, 0x45, 0x40);
constexpr theme::Rgba TEAL = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba SINE{0x64, 0x6C, 0x78, 229};

// Indexed directly by SatCurve::mode, so the order has to follow the mode numbers 0..8. The clamp
// in sat_curve keeps the index inside these nine names.
constexpr std::string_view MODE_NAMES[] = {"Soft", "Warm",    "Hard clip", "Fuzz",      "Tube",
                                           "Console", "Tape", "Pentode",   "Transistor"};
// Modes 4..8 in order: the picker subtracts 4 to find the marked segment and adds 4 to what it
// sends.
constexpr std::string_view SEGMENTS[] = {"Tube", "Console", "Tape", "Pentode", "Transistor"};
// Entry 0 is a heading that sets no mode; entries 1..4 stand for modes 0..3.
constexpr std::string_view CLASSIC[] = {"Classic\xE2\x80\xA6", "Soft", "Warm", "Hard clip", "Fuzz"};
// The index of the entry is the parameter value sent.
constexpr std::string_view OVERSAMPLE[] = {"2x", "4x"};

// Slots of the cached pictures.
constexpr uint8_t SLOT_IDENTITY = 10, SLOT_TRANSFER = 11, SLOT_SINE_IN = 12, SLOT_SINE_OUT = 13,
                  SLOT_HARMONICS = 14;
// Places of the smoothed input peak and drive level in the view.
constexpr size_t VIEW_PEAK = 0, VIEW_DRIVE = 1, VIEW_STARTED = 3;

constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};
constexpr widgets::Anchor CENTRE{Align::Centre, Align::Centre};

// The format must hold exactly one floating-point conversion. snprintf cuts the text at 63
// characters rather than run past the buffer.
std::string fixed(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Draws nothing for fewer than two points, as one point makes no line.
void path(ImDrawList* p, const std::vector<ImVec2>& points, theme::Rgba colour, float width) {
  if (points.size() >= 2)
    kit::stroke(p, points.data(), static_cast<int>(points.size()), theme::to_im(colour), ImDrawFlags_None, width);
}

void hline(ImDrawList* p, float x0, float x1, float y, theme::Rgba c) {
  p->AddLine(ImVec2(x0, y), ImVec2(x1, y), theme::to_im(c), 1.0f);
}

}  // namespace

// Blends the dry input with the shaped one, then applies the output gain to both. With mix 0 the
// result is o x u, so mode, drive and compensation have no effect. With mix 0.5, o = c = 1, u =
// 0.5 and a shape result of 0.8 it is 0.25 + 0.4 = 0.65.
float SatCurve::transfer(float u) const {
  const float m = static_cast<float>(mix);
  return o * ((1 - m) * u + m * c * sat::shape(mode, g * u));
}

SatCurve sat_curve(host::PanelHost& host, const model::Plugin& snapshot) {
  SatCurve s{};
  // The mode arrives as a double and is rounded to the nearest whole mode.
  const double m = std::round(host.model(saturator("mode")));
  // NaN is caught first because clamp would let it through and converting it to an integer is
  // undefined. The upper bound 8 is the last index of MODE_NAMES.
  s.mode = static_cast<uint8_t>(std::isnan(m) ? 0 : std::clamp(m, 0.0, 8.0));
  s.drive_db = host.model(saturator("drive_db"));
  s.mix = host.model(saturator("mix"));
  s.output_db = host.model(saturator("output_db"));
  s.punish = host.model(saturator("punish")) > 0.5;
  // The snapshot is asked first, so a plugin whose parameters lack auto_gain counts as having it
  // off and the host is not queried for it.
  s.auto_gain = snapshot.params.contains("auto_gain") && host.model(saturator("auto_gain")) > 0.5;
  // Decibels become a linear factor through 10^(dB/20), with PUNISH adding its 18 dB before the
  // conversion. A drive of 2 dB with PUNISH on gives 10^(20/20) = 10.
  s.g = std::pow(10.0f, static_cast<float>(s.drive_db + (s.punish ? 18 : 0)) / 20.0f);
  s.o = std::pow(10.0f, static_cast<float>(s.output_db) / 20.0f);
  // Compensation depends on the mode and the drive gain, so both must be set before this line.
  s.c = sat::comp(s.mode, s.g, s.auto_gain);
  return s;
}

// Splits the area above the knobs into a picker strip, the transfer box on the left, the drive
// column beside it and two stacked boxes on the right.
SatLayout sat_layout(const ImRect& rect) {
  const dynamics::FrameRects f = dynamics::frame_rects(rect, 1);
  const ImRect& t = f.top;
  SatLayout l;
  l.top = t;
  l.knobs = f.knobs;
  l.knob = f.knob;
  // Keeps 230 units free to the right of the segments, which is just what sat_pickers fills up to
  // x_e + 230. With the left edge at 0, a width of 700 gives 470, and a width of 1000 stops at the
  // 560 limit.
  l.x_e = std::min(t.Max.x - 230, t.Min.x + 560);
  // The pickers are 26 tall, so 34 leaves a gap of 8 below them.
  const float y0 = t.Min.y + 34, h = t.Max.y - y0;
  // The box is square while its height fits in 42 % of the width. In a narrower panel it keeps the
  // full height and only its width shrinks.
  const float s = std::min(h, 0.42f * t.GetWidth());
  l.box = ImRect(t.Min.x, y0, t.Min.x + s, t.Max.y);
  // The column is 50 wide with a gap of 8 on both sides; the right-hand boxes start at 66 for that
  // reason.
  l.column = ImRect(l.box.Max.x + 8, y0, l.box.Max.x + 58, t.Max.y);
  l.sine = ImRect(l.box.Max.x + 66, y0, t.Max.x, y0 + h / 2 - 4);
  l.harmonics = ImRect(l.box.Max.x + 66, y0 + h / 2 + 4, t.Max.x, t.Max.y);
  return l;
}

namespace {

// Maps curve coordinates to the screen: u grows to the right, v grows upwards, and a value of 1
// lies hx or hy away from the origin o.
struct BoxMap {
  ImVec2 o;
  float hx, hy;
  ImVec2 at(float u, float v) const { return ImVec2(o.x + u * hx, o.y - v * hy); }
};
// The origin sits 6 below the centre to leave room for the caption line. A 200 x 200 box at (0, 0)
// gets origin (100, 106), hx 88 and hy 86, so (1, 1) lands at (188, 20).
BoxMap box_map(const ImRect& a) {
  return {ImVec2(a.GetCenter().x, a.GetCenter().y + 6), a.GetWidth() / 2 - 12, a.GetHeight() / 2 - 14};
}

}  // namespace

std::vector<ImVec2> sat_transfer_points(const SatCurve& curve, const ImRect& box) {
  const BoxMap m = box_map(box);
  std::vector<ImVec2> points;
  points.reserve(201);
  // Steps u by 0.01 from -1 to 1, with j = 100 at u = 0. sat_transfer_box builds its straight line
  // with the same steps, so the two must change together.
  for (int j = 0; j <= 200; ++j) {
    const float u = static_cast<float>(j) / 100 - 1;
    points.push_back(m.at(u, std::clamp(curve.transfer(u), -1.25f, 1.25f)));
  }
  return points;
}

// Runs one period of a sine through the curve and correlates the result with a cosine and a sine
// for each harmonic. As the 512 samples span exactly one period, each harmonic completes whole
// cycles and does not leak into its neighbours.
std::array<float, 11> sat_harmonics(const SatCurve& curve, float level) {
  constexpr int N = 512;
  std::array<float, N> y;
  for (int j = 0; j < N; ++j)
    y[j] = curve.transfer(level * std::sin(2 * std::numbers::pi_v<float> * static_cast<float>(j) / N));
  // Entry 0 stays zero because the loop starts at 1; the constant offset of the output is not
  // measured.
  std::array<float, 11> a{};
  for (int k = 1; k <= 10; ++k) {
    double re = 0, im = 0;
    for (int j = 0; j < N; ++j) {
      const double th = 2 * std::numbers::pi * k * j / N;
      re += y[j] * std::cos(th);
      im += y[j] * std::sin(th);
    }
    // Taking the root of both parts makes the result independent of phase, and 2 / N turns the
    // sums into a peak amplitude. An unchanged sine of level 0.5 sums to 128, and 2 x 128 / 512
    // gives back 0.5.
    a[k] = static_cast<float>(2 * std::sqrt(re * re + im * im) / N);
  }
  return a;
}

std::string sat_thd_text(const std::array<float, 11>& a) {
  // The floor avoids a division by zero when the curve puts out no fundamental, for instance when
  // it is flat.
  const double a1 = std::max(static_cast<double>(a[1]), 1e-9);
  double sum = 0;
  // Adds the squared ratios to the fundamental. With a[1] = 0.5, a[2] = 0.04, a[3] = 0.03 and the
  // rest zero, the ratios 0.08 and 0.06 give a root of 0.1, shown as "THD 10.0 %".
  for (int k = 2; k <= 10; ++k) sum += (a[k] / a1) * (a[k] / a1);
  return fixed("THD %.1f %%", 100 * std::sqrt(sum));
}

// Bands of 12 dB that include their lower edge: -12 is WARM, 0 is DRIVEN and 12 is CRUSHED. At or
// below -24, the foot of the meter, the badge is a dash. sat_drive_column repeats these limits for
// its colours.
const char* sat_zone(float v) {
  if (v <= -24) return "\xE2\x80\x94";
  if (v < -12) return "CLEAN";
  if (v < 0) return "WARM";
  if (v < 12) return "DRIVEN";
  return "CRUSHED";
}

namespace {

// What every stage of the saturator's panel draws from.
struct SatFrame {
  // The references borrow the arguments and locals of saturator_panel, so a SatFrame must not
  // outlive that call.
  const Fx& fx;
  ui::Ui& ui;
  const model::Plugin& snapshot;
  // Null while the view has no tap, so test it before reading a meter.
  const dsp::FxTap* tap;
  uintptr_t editor;
  const SatCurve& curve;
  theme::Rgba accent;
  const SatLayout& l;
  float P;  // the input peak, falling slowly
  float V;  // the level entering the curve, in dB, falling slowly
  // The sine's level: the live peak, or -6 dB when there is none.
  float level() const { return P > 0.003f ? P : 0.5f; }
};

// Two pickers share the mode parameter: the segments cover modes 4..8 and the dropdown modes 0..3.
// Picks go to the host, while f.curve was read earlier, so the rest of this pass still draws the
// old settings.
void sat_pickers(const SatFrame& f) {
  host::PanelHost& host = f.fx.host;
  ui::Ui& ui = f.ui;
  const model::Plugin& snapshot = f.snapshot;
  const SatCurve& curve = f.curve;
  const SatLayout& l = f.l;
  const ImRect& t = l.top;
  const theme::Rgba accent = f.accent;
  // For modes 0..3 the index is one past the last segment, which matches none of them. Mode 6
  // gives 2, the "Tape" segment.
  const size_t seg = curve.mode >= 4 ? curve.mode - 4u : std::size(SEGMENTS);
  if (const auto pick = kit::segmented(ui, ImRect(t.Min.x, t.Min.y, l.x_e, t.Min.y + 26),
                                       ui.make_id("satmode", snapshot.id), SEGMENTS, seg, accent))
    host.send(saturator("mode"), static_cast<double>(*pick + 4), std::nullopt);
  // Shows the heading entry while a segment mode is active. Picking that heading sends nothing,
  // and "Hard clip", entry 3, sends mode 2.
  if (const auto pick = kit::dropdown(ui, ImRect(l.x_e + 6, t.Min.y, l.x_e + 82, t.Min.y + 26),
                                      ui.make_id("satclassic", snapshot.id), CLASSIC,
                                      curve.mode < 4 ? curve.mode + 1u : 0u);
      pick && *pick > 0)
    host.send(saturator("mode"), static_cast<double>(*pick - 1), std::nullopt);
  color::switch_param(host, ui, ImRect(l.x_e + 88, t.Min.y, l.x_e + 168, t.Min.y + 26), snapshot.id,
                      "auto_gain", "AUTO GAIN", curve.auto_gain, GREEN,
                      "keep the output about as loud as the input whatever the drive");
  if (const auto pick = kit::segmented(ui, ImRect(l.x_e + 174, t.Min.y, l.x_e + 230, t.Min.y + 26),
                                       ui.make_id("satos", snapshot.id), OVERSAMPLE,
                                       host.model(saturator("oversample")) > 0.5 ? 1u : 0u, color::READOUT))
    host.send(saturator("oversample"), static_cast<double>(*pick), std::nullopt);
}

void sat_transfer_box(const SatFrame& f) {
  ui::Ui& ui = f.ui;
  ImDrawList* p = ui.painter;
  const model::Plugin& snapshot = f.snapshot;
  const SatCurve& curve = f.curve;
  const SatLayout& l = f.l;
  const uintptr_t editor = f.editor;
  const theme::Rgba accent = f.accent;
  const float P = f.P;
  const float y0 = l.box.Min.y;
  const ImRect& a = l.box;
  const BoxMap bm = box_map(a);
  // Holds what the cached points depend on, including the box, because the points are stored in
  // screen coordinates. A new setting that bends the curve has to be added here, or the old
  // picture would stay.
  const float sig1[] = {static_cast<float>(curve.mode),
                        static_cast<float>(curve.drive_db),
                        curve.punish ? 1.0f : 0.0f,
                        curve.auto_gain ? 1.0f : 0.0f,
                        static_cast<float>(curve.mix),
                        static_cast<float>(curve.output_db),
                        a.Min.x,
                        a.Min.y,
                        a.GetWidth(),
                        a.GetHeight()};
  const uint64_t s1 = color::hkey(sig1);
  color::box_begin(p, a);
  // Each pass draws one vertical and one horizontal grid line, at half of full scale on either
  // side of zero.
  for (const float g : {-0.5f, 0.5f}) {
    p->AddLine(bm.at(g, -1.2f), bm.at(g, 1.2f), theme::to_im(color::GRID), 1.0f);
    p->AddLine(bm.at(-1.2f, -g), bm.at(1.2f, -g), theme::to_im(color::GRID), 1.0f);
  }
  p->AddLine(bm.at(0, -1.2f), bm.at(0, 1.2f), theme::to_im(color::RULE), 1.0f);
  p->AddLine(bm.at(-1.2f, 0), bm.at(1.2f, 0), theme::to_im(color::RULE), 1.0f);
  const auto identity = color::cached(editor, color::slot(snapshot.id, SLOT_IDENTITY), s1, [&] {
    std::vector<ImVec2> pts;
    for (int j = 0; j <= 100; ++j) {
      const float u = static_cast<float>(j) / 50 - 1;
      pts.push_back(bm.at(u, std::clamp(u, -1.25f, 1.25f)));
    }
    return pts;
  });
  const auto transfer = color::cached(editor, color::slot(snapshot.id, SLOT_TRANSFER), s1,
                                      [&] { return sat_transfer_points(curve, a); });
  // The identity line has half the points of the curve: pair every curve point with the line.
  std::vector<ImVec2> line(transfer.size());
  for (size_t j = 0; j < transfer.size(); ++j) {
    // Uses the same u as point j of the transfer curve, so the fill between them spans equal x
    // positions.
    const float u = static_cast<float>(j) / 100 - 1;
    line[j] = bm.at(u, u);
  }
  // The fill goes first so that the straight line and the curve stay crisp on top of it.
  kit::fill_between(p, transfer, line, op(accent, 45));
  path(p, identity, color::ZERO_LINE, 1.0f);
  path(p, transfer, accent, 2.2f);
  // Uses the same threshold as SatFrame::level, so the reach appears just when the sine box shows
  // the live peak. It moves with P, which is not in the key, and therefore is not cached.
  if (P > 0.003f) {
    std::vector<ImVec2> reach;
    for (int j = 0; j <= 40; ++j) {
      // Covers -P to P in 41 points: for P = 0.5, j = 0, 20 and 40 give -0.5, 0 and 0.5.
      const float u = P * static_cast<float>(j) / 20 - P;
      reach.push_back(bm.at(u, std::clamp(curve.transfer(u), -1.25f, 1.25f)));
    }
    // A wide faint stroke under the narrow one makes a glow.
    path(p, reach, op(color::WHITE, 35), 7.0f);
    path(p, reach, color::WHITE, 3.0f);
  }
  std::string name(MODE_NAMES[curve.mode]);
  // The cast to unsigned char matters because toupper is undefined for negative character values.
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  const ImRect cap =
      widgets::caps(ui.cx, p, ImVec2(a.Min.x + 8, y0 + 10), LEFT_CENTRE, name, color::CAPTION);
  const std::string_view io = "in \xE2\x86\x92 out";
  // The label is dropped when it would come closer than 14 units to the mode name.
  if (cap.Max.x + 14 + dynamics::text_w(ui.cx, io, theme::Family::Monospace, 9, 0).first <= a.Max.x - 8)
    widgets::num(ui.cx, p, ImVec2(a.Max.x - 8, y0 + 10), RIGHT_CENTRE, io, 9, color::CAPTION);
  color::box_end(p, a);
}

void sat_drive_column(const SatFrame& f) {
  ui::Ui& ui = f.ui;
  ImDrawList* p = ui.painter;
  const SatCurve& curve = f.curve;
  const SatLayout& l = f.l;
  const ImRect& t = l.top;
  const float y0 = l.box.Min.y;
  const theme::Rgba accent = f.accent;
  const bool dim = f.snapshot.dim;
  const Fx& fx = f.fx;
  const dsp::FxTap* tap = f.tap;
  const float V = f.V;
  // A dimmed plugin swaps each zone colour for the caption grey.
  const auto zone = [&](theme::Rgba c) { return dim ? color::CAPTION : c; };
  const float c = l.column.GetCenter().x;
  widgets::caps(ui.cx, p, ImVec2(c, y0 + 10), CENTRE, "DRIVE", color::CAPTION);
  const ImRect meter(c - 7, y0 + 24, c + 7, t.Max.y - 34);
  const float mh = meter.GetHeight();
  // Maps -24..24 dB to the meter's height and pins values outside to its ends. On a meter 96 tall,
  // one dB is 2 units, -12 dB lies 24 above the foot and 0 dB in the middle.
  const auto y_of = [&](float db) { return meter.Max.y - mh * std::clamp((db + 24) / 48, 0.0f, 1.0f); };
  // Listed from the bottom up, one for each quarter of 12 dB, in step with the zones.
  const theme::Rgba backs[] = {
      {0x0E, 0x1D, 0x17, 40}, {0x24, 0x1A, 0x0B, 40}, {0x21, 0x11, 0x11, 40}, {0x23, 0x0B, 0x0A, 40}};
  for (int i = 0; i < 4; ++i)
    p->AddRectFilled(ImVec2(meter.Min.x, meter.Max.y - mh * static_cast<float>(i + 1) / 4),
                     ImVec2(meter.Max.x, meter.Max.y - mh * static_cast<float>(i) / 4),
                     theme::to_im(backs[i]));
  // Stacks one bar per zone, each cut off at its zone's upper limit. A level of 5 dB fills CLEAN
  // up to -12, WARM from -12 to 0 and the accent from 0 to 5, and skips CRUSHED.
  if (V > -24) {
    const auto fill = [&](float top_db, float bottom_y, theme::Rgba col) {
      p->AddRectFilled(ImVec2(c - 6, y_of(top_db)), ImVec2(c + 6, bottom_y), theme::to_im(zone(col)));
    };
    fill(std::min(V, -12.0f), meter.Max.y, CLEAN);
    if (std::min(V, 0.0f) > -12) fill(std::min(V, 0.0f), y_of(-12), WARM);
    if (std::min(V, 12.0f) > 0) fill(std::min(V, 12.0f), y_of(0), accent);
    if (std::min(V, 24.0f) > 12) fill(std::min(V, 24.0f), y_of(12), CRUSHED);
  }
  p->AddLine(ImVec2(c - 11, y_of(0)), ImVec2(c + 11, y_of(0)), theme::to_im(color::READOUT), 1.0f);
  kit::stroke_inside(p, meter, 2, 1, theme::rgb(0x0A, 0x0B, 0x0C));
  const char* badge = sat_zone(V);
  // These limits must stay equal to those in sat_zone, or the badge's word and colour would
  // disagree.
  const theme::Rgba zone_colour = V <= -24  ? color::CAPTION
                                  : V < -12 ? CLEAN
                                  : V < 0   ? WARM
                                  : V < 12  ? accent
                                            : CRUSHED;
  widgets::caps(ui.cx, p, ImVec2(c, t.Max.y - 22), CENTRE, badge,
                !fx.live || dim || V <= -24 ? color::CAPTION : zone_colour);
  // While live, the figure is the tap's meter 3; otherwise it is worked out from the curve's
  // compensation, where c = 0.5 reads "-6.0".
  const std::string auto_text = !curve.auto_gain ? std::string("AUTO OFF")
                                : fx.live && tap ? fixed("%+.1f", tap->meter(3))
                                                 : fixed("%+.1f", 20 * std::log10(curve.c));
  widgets::num(ui.cx, p, ImVec2(c, t.Max.y - 9), CENTRE, auto_text, 8.5f, color::READOUT);
}

// The key of what the sine and harmonics boxes draw: the curve, the level and the sine box.
uint64_t sine_key(const SatFrame& f) {
  const SatCurve& curve = f.curve;
  const ImRect& cb = f.l.sine;
  // Rounding to half a decibel keeps small wobbles of the falling peak from rebuilding the cached
  // pictures on each frame. A level of 0.7 is -3.1 dB and is keyed as -3.0.
  const float level_db = std::round(20 * std::log10(f.level()) * 2) / 2;
  const float sig2[] = {static_cast<float>(curve.mode), static_cast<float>(curve.drive_db),
                        curve.punish ? 1.0f : 0.0f,     curve.auto_gain ? 1.0f : 0.0f,
                        static_cast<float>(curve.mix),  static_cast<float>(curve.output_db),
                        level_db, cb.Min.x, cb.Min.y, cb.GetWidth(), cb.GetHeight()};
  return color::hkey(sig2);
}

void sat_sine_box(const SatFrame& f) {
  ui::Ui& ui = f.ui;
  ImDrawList* p = ui.painter;
  const model::Plugin& snapshot = f.snapshot;
  const SatCurve& curve = f.curve;
  const uintptr_t editor = f.editor;
  const theme::Rgba accent = f.accent;
  const float P = f.P;
  const float level = f.level();
  const uint64_t s2 = sine_key(f);
  const ImRect& cb = f.l.sine;
  color::box_begin(p, cb);
  const float mid = cb.GetCenter().y + 8, half = cb.GetHeight() / 2 - 16;
  hline(p, cb.Min.x, cb.Max.x, mid, color::RULE);
  // One step for every 2 units of width, and at least 8 so a very narrow box still gets a shape.
  const int n = std::max(static_cast<int>(cb.GetWidth() / 2), 8);
  const auto sine = [&](bool shaped) {
    std::vector<ImVec2> pts;
    pts.reserve(n + 1);
    for (int j = 0; j <= n; ++j) {
      const float tt = static_cast<float>(j) / static_cast<float>(n);
      // 4 pi over the width makes two full periods.
      const float u = level * std::sin(4 * std::numbers::pi_v<float> * tt);
      const float w = shaped ? curve.transfer(u) : u;
      // Dividing by the level gives the input sine the same height whether the signal is loud or
      // quiet: it peaks at 1 / 1.6 = 0.625 of the half height. The output may reach 1.6 times the
      // input's level before it is clamped. The level cannot be zero here, since level() returns
      // more than 0.003.
      pts.emplace_back(cb.Min.x + cb.GetWidth() * tt, mid - half * std::clamp(w / level, -1.6f, 1.6f) / 1.6f);
    }
    return pts;
  };
  const auto sine_in =
      color::cached(editor, color::slot(snapshot.id, SLOT_SINE_IN), s2, [&] { return sine(false); });
  const auto sine_out =
      color::cached(editor, color::slot(snapshot.id, SLOT_SINE_OUT), s2, [&] { return sine(true); });
  kit::fill_between(p, sine_out, sine_in, op(accent, 56));
  path(p, sine_in, SINE, 1.0f);
  path(p, sine_out, accent, 2.0f);
  const ImRect sc = widgets::caps(ui.cx, p, ImVec2(cb.Min.x + 8, cb.Min.y + 10), LEFT_CENTRE,
                                  "A SINE THROUGH IT", color::CAPTION);
  const std::string at = P > 0.003f ? fixed("at the live peak, %.1f dB", 20 * std::log10(std::max(P, 1e-7f)))
                                    : std::string("at -6 dB");
  if (sc.Max.x + 14 + dynamics::text_w(ui.cx, at, theme::Family::Monospace, 9, 0).first <= cb.Max.x - 8)
    widgets::num(ui.cx, p, ImVec2(cb.Max.x - 8, cb.Min.y + 10), RIGHT_CENTRE, at, 9, color::READOUT);
  color::box_end(p, cb);
}

void sat_harmonics_box(const SatFrame& f) {
  ui::Ui& ui = f.ui;
  ImDrawList* p = ui.painter;
  const model::Plugin& snapshot = f.snapshot;
  const ImRect& db = f.l.harmonics;
  const SatCurve& curve = f.curve;
  const uintptr_t editor = f.editor;
  const theme::Rgba accent = f.accent;
  const float level = f.level();
  // The cache stores point lists, so each amplitude travels as the y of a point with the harmonic
  // number as x, and is unpacked below.
  const auto amps = color::cached(editor, color::slot(snapshot.id, SLOT_HARMONICS), sine_key(f), [&] {
    const std::array<float, 11> h = sat_harmonics(curve, level);
    std::vector<ImVec2> pts;
    for (int k = 0; k <= 10; ++k) pts.emplace_back(static_cast<float>(k), h[k]);
    return pts;
  });
  std::array<float, 11> harm{};
  for (size_t k = 0; k < amps.size() && k < 11; ++k) harm[k] = amps[k].y;
  color::box_begin(p, db);
  const float top = db.Min.y + 26, bottom = db.Max.y - 18, hh = bottom - top;
  for (const float x : {0.0f, 20.0f, 40.0f, 60.0f}) {
    const float y = std::round(top + hh * x / 60) + 0.5f;
    kit::line(p, ImVec2(db.Min.x, y), ImVec2(db.Max.x, y), theme::to_im(color::GRID));
    // Subtracting from 0.0 prints the top label as "0"; negating x would give a negative zero,
    // printed as "-0".
    widgets::num(ui.cx, p, ImVec2(db.Max.x - 5, y - 6.5f), RIGHT_CENTRE, fixed("%.0f", 0.0 - x), 8.5f,
                 color::CAPTION);
  }
  // Ten equal slots, with 14 units kept free on the left and 34 on the right, where the dB labels
  // stand.
  const float q = (db.Max.x - 34 - db.Min.x - 14) / 10;
  const float a1 = std::max(harm[1], 1e-9f);
  for (int k = 1; k <= 10; ++k) {
    const float cx = db.Min.x + 14 + q * (static_cast<float>(k) - 0.5f);
    const float hw = std::min(0.28f * q, 11.0f);
    // Heights are relative to the fundamental, whose bar therefore reaches the top line. The floor
    // keeps the logarithm finite for a missing harmonic. A ratio of 0.1 is -20 dB, so its bar
    // begins a third of the way down.
    const float level_k = k == 1 ? 0.0f : 20 * std::log10(std::max(harm[k] / a1, 1e-6f));
    const float y = top + hh * std::clamp(-level_k / 60, 0.0f, 1.0f);
    const theme::Rgba col = k == 1 ? color::READOUT : k % 2 == 0 ? accent_of(snapshot, TEAL) : accent;
    // Harmonics at -60 dB or less have no height and get no bar.
    if (y < bottom) kit::fill(p, ImRect(cx - hw, y, cx + hw, bottom), 2, col);
    widgets::num(ui.cx, p, ImVec2(cx, db.Max.y - 9), CENTRE, k == 1 ? std::string("f") : std::to_string(k),
                 8.5f, color::READOUT);
  }
  const dynamics::Item items[] = {{"EVEN", accent_of(snapshot, TEAL)}, {"ODD", accent}};
  dynamics::head(ui, db, "HARMONICS", items, sat_thd_text(harm), color::READOUT);
  color::box_end(p, db);
}

void sat_knob_row(const SatFrame& f) {
  host::PanelHost& host = f.fx.host;
  ui::Ui& ui = f.ui;
  ImDrawList* p = ui.painter;
  const model::Plugin& snapshot = f.snapshot;
  const SatCurve& curve = f.curve;
  const SatLayout& l = f.l;
  const theme::Rgba accent = f.accent;
  const ImRect& k = l.knobs;
  const float big = 1.3f * l.knob;
  const float kx = k.Min.x + 24 + 0.65f * l.knob;
  param::knob(host, ui, saturator("drive_db"), "DRIVE", accent, kx, k.Min.y + 6 + l.knob / 2, big);
  const float xp = kx + big / 2 + 18;
  color::switch_param(host, ui, ImRect(xp, k.Min.y - 3 + l.knob / 2, xp + 80, k.Min.y + 19 + l.knob / 2),
                      snapshot.id, "punish", "PUNISH +18", curve.punish, PUNISH,
                      "18 dB of extra drive, for crushed and destroyed sounds");
  p->AddLine(ImVec2(xp + 92, k.Min.y + 8), ImVec2(xp + 92, k.Max.y - 8), theme::to_im(color::DIVIDER), 1.0f);
  const float s = xp + 98;
  const float small = 0.85f * l.knob;
  // The five small knobs share the remaining width, but a slot grows no wider than the knob plus
  // 62, and the row is then centred. With 600 units left and a knob of 40, slots are 102 wide and
  // 45 units stay free at each end.
  const float slot_w = std::min((k.Max.x - s) / 5, small + 62);
  const float x_start = s + ((k.Max.x - s) - 5 * slot_w) / 2;
  const std::pair<dsp::ParamRef, std::string_view> knobs[] = {{saturator("tilt_db"), "TILT"},
                                                              {saturator("low_cut_hz"), "LOW CUT"},
                                                              {saturator("tone_hz"), "HIGH CUT"},
                                                              {saturator("mix"), "MIX"},
                                                              {saturator("output_db"), "OUTPUT"}};
  for (size_t i = 0; i < 5; ++i)
    param::knob(host, ui, knobs[i].first, knobs[i].second, accent,
                x_start + slot_w * (static_cast<float>(i) + 0.5f), k.Min.y + 10 + 0.425f * l.knob, small);
}

}  // namespace

void saturator_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
                     FxView& view) {
  host::PanelHost& host = fx.host;
  const dsp::FxTap* tap = view.tap.get();
  // The view's address tells editors apart in the picture cache.
  const uintptr_t editor = reinterpret_cast<uintptr_t>(&view);

  // Meters: the input peak and the level entering the curve, rising at once and falling slowly.
  float d = tap ? 20 * std::log10(std::max(tap->meter(2), 1e-7f)) : -140.0f;
  // Without a live signal the peak target is 0, so the reach shrinks away instead of freezing.
  float pk = fx.live && tap ? std::clamp(tap->meter(0), 0.0f, 1.0f) : 0.0f;
  if (!fx.live) d = -72;
  // clamp lets NaN through, and once in P it would stay, since each later step starts from the old
  // P.
  if (std::isnan(pk)) pk = 0;
  // References into the view, so the smoothed values last from one frame to the next.
  float& P = view.slots[VIEW_PEAK];
  float& V = view.slots[VIEW_DRIVE];
  if (view.slots[VIEW_STARTED] == 0) {  // a new editor starts from what the meters read now
    V = d;
    view.slots[VIEW_STARTED] = 1;
  }
  // A higher reading is taken at once; a lower one closes 8 % of the gap per call. From 1 with a
  // reading of 0, P goes to 0.92 and then 0.8464.
  P = pk > P ? pk : P + 0.08f * (pk - P);
  // The same scheme at 6 %: from 0 dB towards -72 the first step lands at -4.32.
  V = d > V ? d : V + 0.06f * (d - V);

  const SatCurve curve = sat_curve(host, snapshot);
  const theme::Rgba accent = accent_of(snapshot, RED);

  dynamics::frame(ui, rect, 1);
  const SatLayout l = sat_layout(rect);

  // Filled by position, so the order must match the members of SatFrame. P and V are copied in,
  // which is why the smoothing has to come before.
  const SatFrame f{fx, ui, snapshot, tap, editor, curve, accent, l, P, V};
  sat_pickers(f);
  sat_transfer_box(f);
  sat_drive_column(f);
  sat_sine_box(f);
  sat_harmonics_box(f);
  sat_knob_row(f);
}

}  // namespace plenvor::panels::fx
