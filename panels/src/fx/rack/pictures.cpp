/*
 * Draws the picture above the knobs of each stand-alone rack effect. rack_fx_view picks a painter
 * by plug-in id; the painter reads its parameters from the host, lays down the grid, then the
 * curve, and last the overlays fed by the tap's meters, so later strokes cover earlier ones. Those
 * meter overlays appear only while the view is live. The functions after the unnamed namespace
 * turn plain numbers into points, frequencies or spans without touching host or painter, and the
 * painters call them for their curves.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/param_ref.h"
#include "dsp/ulvo/filter.h"
#include "dsp/ulvo/fx/dist.h"
#include "dsp/ulvo/fx/divisions.h"
#include "dsp/ulvo/fx/gate.h"
#include "dsp/ulvo/fx/pump.h"
#include "dsp/ulvo/fx/standalone_params.h"
#include "fx/dynamics/panels.h"
#include "fx/rack/rack.h"
#include "kit/fmt.h"
#include "kit/freq_axis.h"
#include "kit/grids.h"
#include "kit/shapes.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::rack {

namespace {

// The seven lookups run while compiling, so drawing a frame searches no names. Each is tied to its
// own effect's table, which matters because names recur: "rate" exists for both the pump and the
// gater, and "type" for both the distortion and the auto-wah.
consteval dsp::ParamRef distortion_p(std::string_view name) {
  return dsp::param_ref(dsp::ulvo::fx::DISTORTION_PARAMS, name);
}
consteval dsp::ParamRef ott_p(std::string_view name) {
  return dsp::param_ref(dsp::ulvo::fx::OTT_PARAMS, name);
}
consteval dsp::ParamRef pump_p(std::string_view name) {
  return dsp::param_ref(dsp::ulvo::fx::PUMP_PARAMS, name);
}
consteval dsp::ParamRef gater_p(std::string_view name) {
  return dsp::param_ref(dsp::ulvo::fx::GATER_PARAMS, name);
}
consteval dsp::ParamRef shimmer_p(std::string_view name) {
  return dsp::param_ref(dsp::ulvo::fx::SHIMMER_PARAMS, name);
}
consteval dsp::ParamRef autowah_p(std::string_view name) {
  return dsp::param_ref(dsp::ulvo::fx::AUTOWAH_PARAMS, name);
}
consteval dsp::ParamRef shifter_p(std::string_view name) {
  return dsp::param_ref(dsp::ulvo::fx::SHIFTER_PARAMS, name);
}

using dynamics::opacity;
using theme::rgb;
using widgets::Align;

constexpr theme::Rgba GRID = rgb(0x25, 0x28, 0x2D);
constexpr theme::Rgba FINE_GRID = rgb(0x1A, 0x1C, 0x20);
constexpr theme::Rgba REFERENCE = rgb(0x3A, 0x3E, 0x45);
constexpr theme::Rgba CAPTION = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);
constexpr theme::Rgba BANDS[3] = {rgb(0xD4, 0x6A, 0x6A), rgb(0xE3, 0xA5, 0x45), rgb(0x4F, 0xB3, 0xC8)};
constexpr std::string_view BAND_NAMES[3] = {"LOW", "MID", "HIGH"};
constexpr theme::Rgba CUT = rgb(0xE0, 0x6A, 0x4A), LIFT = rgb(0x58, 0xB9, 0x8A);
constexpr theme::Rgba READOUT = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba HALO{0xB2, 0xB2, 0xB2, 178};
constexpr theme::Rgba FROZEN = rgb(0x4F, 0xB3, 0xC8), TAIL = rgb(0x4C, 0xB8, 0x7C);
constexpr theme::Rgba PARTIAL_IN{0x43, 0x48, 0x50, 153};
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};

// The wah curve is always computed at this fixed rate, so the picture looks the same whatever rate
// the project runs at.
constexpr double WAH_RATE = 48000;
// The right edge of the shifter's plot in Hz. The ten input partials end at 2000 Hz, which leaves
// 400 Hz for partials that move up.
constexpr double SHIFTER_TOP = 2400;

void line(ImDrawList* p, ImVec2 a, ImVec2 b, theme::Rgba c, float w) { p->AddLine(a, b, theme::to_im(c), w); }
void poly(ImDrawList* p, const std::vector<ImVec2>& pts, theme::Rgba c, float w) {
  kit::stroke(p, pts.data(), static_cast<int>(pts.size()), theme::to_im(c), 0, w);
}
void caption(ui::Ui& ui, const View& v, std::string_view text) {
  widgets::caps(ui.cx, ui.painter, ImVec2(v.p.Min.x + 8, v.p.Min.y + 10), LEFT_CENTRE, text, CAPTION);
}
// A meter slot of the tap, read only while live; `otherwise` without it.
float slot(const View& v, size_t i, float otherwise) { return v.live && v.tap ? v.tap->meter(i) : otherwise; }

// The graph box of the transfer curve: 1.6 m wide and m tall around Q's centre.
struct Box {
  ImVec2 c;
  float half_w, half_h;
  ImVec2 at(double x, double y) const {
    // Screen y grows downwards, hence the minus. For a 200 by 100 area the half sizes are 80 and
    // 50, so at(1, 1) lies 80 right of and 50 above the centre. Nothing is clamped here; a y of
    // 1.1 lands a little outside the box.
    return ImVec2(c.x + static_cast<float>(x) * half_w, c.y - static_cast<float>(y) * half_h);
  }
};
Box box_of(const ImRect& q) {
  const float m = std::min(q.GetWidth(), q.GetHeight());
  return Box{q.GetCenter(), 0.8f * m, 0.5f * m};
}

void distortion(const Fx& fx, ui::Ui& ui, const View& v) {
  ImDrawList* p = ui.painter;
  // A negative value is raised to zero first, because converting a negative double to an unsigned
  // integer is undefined.
  const auto type = static_cast<uint64_t>(std::max(fx.host.model(distortion_p("type")), 0.0));
  const double drive = fx.host.model(distortion_p("drive_db")), mix = fx.host.model(distortion_p("mix"));
  const Box g = box_of(v.q);
  line(p, g.at(-1, 0), g.at(1, 0), GRID, 1);
  line(p, g.at(0, -1), g.at(0, 1), GRID, 1);
  std::vector<ImVec2> reference;
  // The diagonal where output equals input, from -1 at i = 0 to 1 at i = 200. The tinted area
  // between it and the curve shows what the effect changes.
  for (int i = 0; i <= 200; ++i) {
    const double x = i / 100.0 - 1;
    reference.push_back(g.at(x, std::clamp(x, -1.1, 1.1)));
  }
  const std::vector<ImVec2> curve = dist_curve(v.q, type, drive, mix);
  kit::fill_between(p, curve, reference, theme::alpha(v.accent, 0.16f));
  poly(p, reference, REFERENCE, 1);
  poly(p, curve, v.accent, 2);
  const double level = std::clamp(slot(v, 0, 0), 0.0f, 1.0f);
  // The same curve is drawn again over the input range in use: a level of 0.5 retraces it from
  // -0.5 to 0.5. Near silence the stroke would shrink to a speck at the centre, so it is left out.
  if (level > 0.003) poly(p, dist_curve(v.q, type, drive, mix, 61, level), WHITE, 3);
  caption(ui, v, "TRANSFER CURVE  \xC2\xB7  WHITE = THE PART THE SIGNAL IS USING");
}

// Gain in dB for a band level l in dB. Above -16 it pushes down by 0.75 dB per dB, below -34 it
// lifts by 0.6 up to 18, and the lift fades out from -60 to -80 so that silence is not raised.
// With amount 1, -8 gives -6, -54 gives +12, and -70 gives 18 x 0.5 = 9.
double ott_gain(double amount, double l) {
  return amount * (-0.75 * std::max(l + 16, 0.0) +
                   std::min(0.6 * std::max(-34 - l, 0.0), 18.0) * std::clamp((l + 80) / 20, 0.0, 1.0));
}

void ott(const Fx& fx, ui::Ui& ui, const View& v) {
  ImDrawList* p = ui.painter;
  const double amount = fx.host.model(ott_p("amount"));
  const ImRect& q = v.q;
  const float cw = q.GetWidth() / 3, cy = (q.Min.y + q.Max.y) / 2, half = q.GetHeight() / 2;
  for (size_t b = 0; b < 3; ++b) {
    // Each band takes a third of the width, less 12 points that keep its curve apart from the next
    // one.
    const float x0 = q.Min.x + static_cast<float>(b) * cw, x1 = x0 + cw - 12;
    line(p, ImVec2(x0, cy), ImVec2(x1, cy), REFERENCE, 1);
    std::vector<ImVec2> curve;
    for (int i = 0; i <= 80; ++i) {
      const double l = i - 80;
      curve.emplace_back(x0 + static_cast<float>((l + 80) / 80) * (x1 - x0),
                         cy - static_cast<float>(ott_gain(amount, l) / 18) * half);
    }
    poly(p, curve, opacity(BANDS[b], 178), 1.5f);
    if (v.live) {
      // Meter slots 0 to 2 hold the band levels and 3 to 5 their gains. Adding 80 moves the level
      // to a 0 to 80 scale, so -20 dB sits at three quarters of the band's width.
      const float level = v.tap ? std::clamp(v.tap->meter(b), -80.0f, 0.0f) + 80 : 80;
      const float gain = v.tap ? v.tap->meter(b + 3) : 0;
      const float x = x0 + (x1 - x0) * level / 80;
      // The bar runs from the centre line up for a lift and down for a cut; min and max keep the
      // upper corner first in both cases.
      p->AddRectFilled(ImVec2(x - 5, std::min(cy, cy - gain / 18 * half)), ImVec2(x + 5, std::max(cy, cy - gain / 18 * half)),
                       theme::to_im(gain < 0 ? CUT : LIFT), 2);
      widgets::num(ui.cx, p, ImVec2(x1, q.Min.y + 6), RIGHT_CENTRE, kit::fixed(gain, 1, true) + " dB", 10, READOUT);
    }
    widgets::caps(ui.cx, p, ImVec2(x0, q.Min.y + 6), LEFT_CENTRE, BAND_NAMES[b], BANDS[b]);
  }
  caption(ui, v, "GAIN AGAINST LEVEL PER BAND  \xC2\xB7  UP LIFTS QUIET DETAIL, DOWN SQUEEZES PEAKS");
}

double bar_beats(const Fx& fx) {
  if (!fx.project) return fx.time * 2;  // 120 BPM without a project
  return fx.project->tempo_map().sec_to_beat(fx.time);
}

// The pump and the gater share this painter, and the flag decides which parameter table is read.
// Every lookup must follow it, as the two tables are separate.
void bar(const Fx& fx, ui::Ui& ui, const View& v, bool pump) {
  ImDrawList* p = ui.painter;
  const ImRect& q = v.q;
  const auto index =
      static_cast<size_t>(std::max(fx.host.model(pump ? pump_p("shape") : gater_p("pattern")), 0.0));
  // When a key drives the pump, the level no longer follows the drawn shape, so the curve and its
  // fill are dimmed below and the caption changes.
  const bool keyed = pump && v.live && v.tap && v.tap->meter(1) > 0.5f;
  for (int j = 0; j <= 4; ++j) {
    const float x = q.Min.x + q.GetWidth() * static_cast<float>(j) / 4;
    line(p, ImVec2(x, v.p.Min.y), ImVec2(x, v.p.Max.y), GRID, 1);
  }
  const std::vector<ImVec2> curve =
      bar_curve(q, pump, index, fx.host.model(pump ? pump_p("rate") : gater_p("rate")),
                fx.host.model(pump ? pump_p("depth") : gater_p("depth")));
  kit::fill_grad(p, curve, opacity(v.accent, keyed ? 20 : 71), opacity(v.accent, 7), q.Max.y);
  poly(p, curve, keyed ? opacity(v.accent, 89) : v.accent, 2);
  if (v.live) {
    // Despite its name this counts bars of four beats, and only the fraction is used for the
    // playhead: beat 6 gives 1.5, which puts the line at the middle of the plot.
    const double beats = bar_beats(fx) / 4;
    const float x = q.Min.x + q.GetWidth() * static_cast<float>(beats - std::trunc(beats));
    line(p, ImVec2(x, v.p.Min.y), ImVec2(x, v.p.Max.y), opacity(WHITE, 127), 1);
    const float gain = v.tap ? std::clamp(v.tap->meter(0), 0.0f, 1.0f) : 0.0f;
    p->AddCircleFilled(ImVec2(x, q.Max.y - q.GetHeight() * gain), 4, theme::to_im(WHITE));
  }
  caption(ui, v, keyed ? "LEVEL  \xC2\xB7  FOLLOWING THE SIDECHAIN KEY" : "LEVEL OVER ONE BAR");
}

void shimmer(const Fx& fx, ui::Ui& ui, const View& v) {
  ImDrawList* p = ui.painter;
  const ImRect& q = v.q;
  const double decay = fx.host.model(shimmer_p("decay_s")), sh = fx.host.model(shimmer_p("shimmer"));
  const bool frozen = fx.host.model(shimmer_p("freeze")) > 0.5;
  const double d = shimmer_span(decay);
  const auto x_of = [&](double t) { return q.Min.x + q.GetWidth() * static_cast<float>(t / d); };
  // Grid lines fall on whole seconds, at least one apart. A 10 s decay spans 13 s, and 13 / 6
  // rounds up to a line every 3 s.
  const double step = std::max(std::ceil(d / 6), 1.0);
  for (double t = 0; t <= d; t += step) {
    line(p, ImVec2(x_of(t), v.p.Min.y), ImVec2(x_of(t), v.p.Max.y), FINE_GRID, 1);
    widgets::num(ui.cx, p, ImVec2(x_of(t) + 3, v.p.Max.y - 8), LEFT_CENTRE, kit::fixed(t, 0) + " s", 9, CAPTION);
  }
  const auto y_of = [&](double db) { return q.Min.y + static_cast<float>(std::clamp(db / -60, 0.0, 1.0)) * q.GetHeight(); };
  std::vector<ImVec2> tail, halo;
  for (int i = 0; i <= 100; ++i) {
    const double t = d * i / 100;
    // The tail falls in a straight line and reaches -60 dB, the bottom of the plot, exactly at the
    // decay time. A frozen tail stays flat at the top.
    tail.emplace_back(x_of(t), y_of(frozen ? 0 : -60 * t / decay));
    // The halo lies up to 24 dB under the tail, less as shimmer rises, and starts another 14 dB
    // down, a gap that closes as it builds up. At shimmer 0.5 it begins at -12 - 14 = -26 dB.
    halo.emplace_back(x_of(t), y_of(-60 * t / decay - 24 * (1 - sh) - 14 * std::exp(-4 * t / decay)));
  }
  kit::fill_grad(p, tail, theme::alpha(v.accent, 0.25f), theme::alpha(v.accent, 0.02f), q.Max.y);
  poly(p, tail, v.accent, 2);
  if (sh > 0 && !frozen) poly(p, halo, HALO, 1.5f);
  if (v.live) {
    // Decibels below full scale as a positive number: a meter of 0.1 gives 20, so the bar starts a
    // third of the way down. The floor of 1e-7 keeps the logarithm finite at silence, where 140
    // leaves the bar empty.
    const float l = v.tap ? -20 * std::log10(std::max(v.tap->meter(0), 1e-7f)) : 140.0f;
    const bool held = v.tap && v.tap->meter(1) > 0.5f;
    p->AddRectFilled(ImVec2(v.p.Max.x - 10, q.Min.y + q.GetHeight() * std::clamp(l / 60, 0.0f, 1.0f)),
                     ImVec2(v.p.Max.x - 5, q.Max.y), theme::to_im(held ? FROZEN : TAIL), 2);
  }
  caption(ui, v, frozen ? "FROZEN: THE TAIL IS HELD" : "TAIL DECAY  \xC2\xB7  WHITE = THE PITCHED-UP HALO");
}

void autowah(const Fx& fx, ui::Ui& ui, const View& v) {
  ImDrawList* p = ui.painter;
  const double low = fx.host.model(autowah_p("low_hz")), res = fx.host.model(autowah_p("res"));
  const bool lowpass = fx.host.model(autowah_p("type")) > 0.5;
  // The range counts octaves: 200 Hz with a range of 2 travels up to 800 Hz.
  const double top = low * std::exp2(fx.host.model(autowah_p("range")));
  // These limits must agree with wah_x, which places the curves: 24000 / 16 is the 1500 in its
  // logarithm. Changing one alone would shift the curves against the grid.
  const kit::FreqAxis axis{v.p.Min.x, v.p.Min.y, v.p.Max.x, v.p.Max.y, 16, 24000};
  kit::grid(axis, ui);
  const float xa = wah_x(v.p, low), xb = wah_x(v.p, top);
  p->AddRectFilled(ImVec2(std::min(xa, xb), v.p.Min.y), ImVec2(std::max(xa, xb), v.p.Max.y),
                   theme::to_im(theme::alpha(v.accent, 0.07f)));
  for (const double fc : {low, top}) poly(p, wah_curve(v.p, v.q, lowpass, fc, res), theme::alpha(v.accent, 0.5f), 1.2f);
  const float now = slot(v, 0, 0);
  // Slot 0 carries the present cutoff in Hz. It reads as 0 when the view is not live, so the white
  // curve then disappears.
  if (now > 20) {
    const std::vector<ImVec2> curve = wah_curve(v.p, v.q, lowpass, now, res);
    kit::fill_grad(p, curve, opacity(WHITE, 35), opacity(WHITE, 2), v.q.Max.y);
    poly(p, curve, WHITE, 2);
  }
  caption(ui, v, "THE FILTER'S TRAVEL  \xC2\xB7  WHITE = NOW");
}

void shifter(const Fx& fx, ui::Ui& ui, const View& v) {
  ImDrawList* p = ui.painter;
  const ImRect& q = v.q;
  const double shift = fx.host.model(shifter_p("shift_hz"));
  const bool ring = fx.host.model(shifter_p("mode")) > 0.5;
  const auto x_of = [&](double f) { return q.Min.x + q.GetWidth() * static_cast<float>(std::min(f / SHIFTER_TOP, 1.0)); };
  for (double f = 0; f <= SHIFTER_TOP; f += 400) {
    line(p, ImVec2(x_of(f), v.p.Min.y), ImVec2(x_of(f), v.p.Max.y), FINE_GRID, 1);
    widgets::num(ui.cx, p, ImVec2(x_of(f) + 3, v.p.Max.y - 8), LEFT_CENTRE, kit::fmt_hz(f), 9, CAPTION);
  }
  for (int k = 1; k <= 10; ++k) {
    const double f = 200.0 * k;
    // Partials shrink with the square root of their number, so the fourth is half as tall as the
    // first. Each output line keeps the height of the partial it came from.
    const float h = 0.8f * q.GetHeight() / std::sqrt(static_cast<float>(k));
    line(p, ImVec2(x_of(f), q.Max.y), ImVec2(x_of(f), q.Max.y - h), PARTIAL_IN, 2);
    for (const double s : shifter_outputs(k, shift, ring)) {
      line(p, ImVec2(x_of(s), q.Max.y), ImVec2(x_of(s), q.Max.y - h), v.accent, 2.5f);
      p->AddCircleFilled(ImVec2(x_of(s), q.Max.y - h), 3, theme::to_im(v.accent));
    }
  }
  caption(ui, v, ring ? "RING MODULATION: EVERY PARTIAL SPLITS IN TWO  \xC2\xB7  GREY = IN"
                      : "EVERY PARTIAL MOVES BY THE SAME HZ  \xC2\xB7  GREY = IN");
}

}  // namespace

std::vector<ImVec2> dist_curve(const ImRect& q, uint64_t type, double drive_db, double mix, int points, double span) {
  const Box g = box_of(q);
  std::vector<ImVec2> out;
  out.reserve(static_cast<size_t>(points));
  // At least 1, so that asking for a single point does not divide by zero.
  const int last = std::max(points - 1, 1);
  for (int i = 0; i < points; ++i) {
    const double x = span * (2.0 * i / last) - span;
    const double shaped = dsp::ulvo::fx::dist_shape(type, static_cast<float>(x), static_cast<float>(drive_db));
    // Dry and shaped signal are blended before the limit: with mix 0.5, an x of 0.4 shaped to 0.8
    // is drawn at 0.6. The limit keeps strong drive from running far out of the box.
    out.push_back(g.at(x, std::clamp((1 - mix) * x + mix * shaped, -1.1, 1.1)));
  }
  return out;
}

std::vector<ImVec2> bar_curve(const ImRect& q, bool pump, size_t index, double rate, double depth) {
  // The rate is an index into the divisions. Holding it between 1 and the last entry keeps the
  // read of BEATS in bounds and leaves entry 0 unused.
  const size_t r = std::clamp<size_t>(static_cast<size_t>(std::max(rate, 0.0)), 1, dsp::ulvo::fx::DIVISION_COUNT - 1);
  // Cycles in a bar of four beats: a division of half a beat gives 8.
  const double cycles = 4 / static_cast<double>(dsp::ulvo::fx::BEATS[r]);
  const std::string_view pattern = dsp::ulvo::fx::GATE_PATTERNS[std::min<size_t>(index, 7)];
  std::vector<ImVec2> out;
  out.reserve(601);
  for (int i = 0; i <= 600; ++i) {
    // The factor 0.9999 keeps the last point inside the last cycle. With 4 cycles it ends at
    // 3.9996; at a full 4 the fraction would wrap to 0 and the curve would jump at the right edge.
    const double t = i / 600.0, pos = t * 0.9999 * cycles;
    const double frac = pos - std::floor(pos);
    double level;
    if (pump) {
      const double g = dsp::ulvo::fx::pump_shape(index, static_cast<float>(std::clamp(frac, 0.0, 1.0)));
      level = 1 - (1 - g) * depth;
    } else {
      // Each cycle plays one pattern step and the pattern repeats after 16, so every pattern needs
      // 16 characters. With 8 cycles only its first half is seen.
      const bool open = pattern[static_cast<size_t>(std::floor(pos)) % 16] == 'x';
      // An open step sounds for its first 80 percent and then closes, which separates neighbouring
      // open steps. Closed parts drop to 1 - depth, so a depth of 0.7 leaves 0.3.
      level = open && frac < 0.8 ? 1 : 1 - depth;
    }
    out.emplace_back(q.Min.x + static_cast<float>(t) * q.GetWidth(), q.Max.y - static_cast<float>(level) * q.GetHeight());
  }
  return out;
}

float wah_x(const ImRect& p, double f) {
  // Logarithmic placement: 16 Hz falls on the left edge, 24000 Hz on the right, and about 620 Hz
  // in the middle. Raising f to at least 1 keeps the logarithm finite.
  return p.Min.x + p.GetWidth() * static_cast<float>(std::log(std::max(f, 1.0) / 16) / std::log(1500.0));
}

std::vector<ImVec2> wah_curve(const ImRect& p, const ImRect& q, bool lowpass, double fc, double res) {
  dsp::ulvo::filter::Settings s;
  s.type = lowpass ? dsp::ulvo::filter::LP12 : dsp::ulvo::filter::BP;
  s.cutoff = static_cast<float>(fc);
  s.resonance = static_cast<float>(res);
  std::vector<ImVec2> out;
  out.reserve(141);
  for (int i = 0; i <= 140; ++i) {
    // Equal steps on the logarithmic axis from 20 Hz to 20 kHz; the middle point, i = 70, is about
    // 632 Hz.
    const double f = 20 * std::pow(1000.0, i / 140.0);
    const double db = dsp::ulvo::filter::response_db(s, static_cast<float>(WAH_RATE), static_cast<float>(f));
    // The height covers -36 dB at the bottom to +24 dB at the top, so 0 dB lies at 0.6 of it and a
    // resonant peak has room.
    out.emplace_back(wah_x(p, f), q.Max.y - static_cast<float>(std::clamp((db + 36) / 60, 0.0, 1.0)) * q.GetHeight());
  }
  return out;
}

// Ring modulation yields sum and difference, while frequency shifting yields the sum only and
// leaves the loop after it. Results at or below 0 Hz, or not below the plot's top, are dropped:
// partial 1 with a shift of 300 in ring mode gives 500 and -100, and only 500 remains.
std::vector<double> shifter_outputs(int k, double shift, bool ring) {
  std::vector<double> out;
  const double f = 200.0 * k;
  for (const double s : {f + shift, f - shift}) {
    if (s > 0 && s < SHIFTER_TOP) out.push_back(s);
    if (!ring) break;
  }
  return out;
}

// The extra 30 percent shows the plot running on past the point where the tail has died away;
// short decays share a 4 s span, so 2 s fills half the width.
double shimmer_span(double decay_s) { return std::max(1.3 * decay_s, 4.0); }

// An id that matches no branch draws nothing, so a new rack effect needs a branch here as well as
// its row in the panel table.
void rack_fx_view(const Fx& fx, ui::Ui& ui, const View& v, std::string_view id) {
  if (id == "distortion") {
    distortion(fx, ui, v);
  } else if (id == "ott") {
    ott(fx, ui, v);
  } else if (id == "pump" || id == "gater") {
    bar(fx, ui, v, id == "pump");
  } else if (id == "shimmer") {
    shimmer(fx, ui, v);
  } else if (id == "autowah") {
    autowah(fx, ui, v);
  } else if (id == "shifter") {
    shifter(fx, ui, v);
  }
}

}  // namespace plenvor::panels::fx::rack
