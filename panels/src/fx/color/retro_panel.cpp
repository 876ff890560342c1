/*
 * Draws six effect columns and, below them, a row of shared controls. The shared parameters are
 * read once per frame; then each column scales its own amount by the master magnitude and picks
 * its picture by its index. Most pictures are point lists from pure builders, fetched through the
 * colour kit's cache under one signature per column. While audio runs, the tap adds a noise lamp
 * and a dropout bar and replaces the computed wobble curve. The module table, the layout arrays
 * and the switch rely on the same column order.
 */
#include "fx/color/retro_panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "dsp/color/retro/retro_params.h"
#include "dsp/filter_display.h"
#include "dsp/param_ref.h"
#include "dsp/tap.h"
#include "fx/color/kit.h"
#include "fx/dynamics/kit.h"
#include "kit/dropdown.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "kit/shapes.h"
#include "kit/trace.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx {

namespace {

// Resolved during compilation, which is what lets the module table be constexpr.
consteval dsp::ParamRef retro(std::string_view name) {
  return dsp::param_ref(dsp::color::retro::RETRO_PARAMS, name);
}

using color::op;
using theme::rgb;
using widgets::Align;

constexpr theme::Rgba COLUMN_FILL = rgb(0x0D, 0x0E, 0x10);
constexpr theme::Rgba PICTURE_FILL{0x0B, 0x0B, 0x0D, 153};
constexpr theme::Rgba INACTIVE_TITLE = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba DROPOUT = rgb(0xE0, 0x6A, 0x4A);
constexpr theme::Rgba AMBER = rgb(0xE3, 0xA5, 0x45);

// The slot is the picture's number in the cache key, so cached modules need different ones.
struct Module {
  std::string_view title;
  dsp::ParamRef param;
  theme::Rgba colour;
  int slot;  // -1: drawn every frame
};
// A row's position selects its column, its picture rectangle and its case in the panel's switch.
// Moving a row without moving its case would show the wrong picture under its title.
constexpr Module MODULES[] = {
    {"NOISE", retro("noise"), rgb(0xD9, 0x8A, 0xC0), 20},
    {"WOBBLE", retro("wobble"), rgb(0x5B, 0x8D, 0xEF), 21},
    {"DISTORT", retro("distort"), rgb(0xD4, 0x6A, 0x6A), 22},
    {"DIGITAL", retro("digital"), rgb(0x4F, 0xB3, 0xC8), 23},
    {"SPACE", retro("space"), rgb(0x9A, 0x7B, 0xD8), -1},
    {"MAGNETIC", retro("magnetic"), rgb(0xE3, 0xA5, 0x45), 25},
};
// Both lists are indexed by the noise type and must keep the same order and length;
// retro_noise_type limits the index to 3 for them.
constexpr std::string_view NOISE_KNOB[] = {"VINYL", "HISS", "HUM 50", "HUM 60"};
constexpr std::string_view NOISE_OPTIONS[] = {"Vinyl crackle", "Tape hiss", "Hum 50 Hz", "Hum 60 Hz"};

constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};

// The format must consume exactly one double. Text beyond 63 characters is cut off.
std::string fixed(const char* format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// A very narrow picture yields fewer than two points, which make no line, so nothing is drawn.
void path(ImDrawList* p, const std::vector<ImVec2>& pts, theme::Rgba c, float w) {
  if (pts.size() >= 2) kit::stroke(p, pts.data(), static_cast<int>(pts.size()), theme::to_im(c), ImDrawFlags_None, w);
}

float mid_y(const ImRect& r) { return (r.Min.y + r.Max.y) / 2; }

}  // namespace

// Six columns with five gaps of 6 points: a top area 630 wide gives columns of 100 starting at 0,
// 106, 212 and so on. Pictures leave 24 points above for the title and the knob size plus 30
// below. In a low panel their height can shrink to nothing, which the panel checks before drawing
// them.
RetroLayout retro_layout(const ImRect& rect) {
  const dynamics::FrameRects f = dynamics::frame_rects(rect, 1);
  const ImRect& t = f.top;
  RetroLayout l;
  l.top = t;
  l.knobs = f.knobs;
  l.knob = f.knob;
  const float w = (t.GetWidth() - 30) / 6;
  l.column_knob = std::min(f.knob, 0.42f * w);
  for (size_t i = 0; i < 6; ++i) {
    const float x0 = t.Min.x + (w + 6) * static_cast<float>(i);
    l.columns[i] = ImRect(x0, t.Min.y, x0 + w, t.Max.y);
    l.pictures[i] = ImRect(x0 + 6, t.Min.y + 24, x0 + w - 6, t.Max.y - l.column_knob - 30);
  }
  return l;
}

// A stored value of 7 gives 3, and NaN gives 0, so the result can index the name tables directly.
size_t retro_noise_type(double value) { return std::min<size_t>(color::choice_index(value), 3); }

// Values within 0.02 of zero read as flat; beyond that the sign picks the word, so -0.5 reads
// "dark 50" and 0.3 reads "thin 30".
std::string retro_tone_text(double v) {
  if (v < -0.02) return fixed("dark %.0f", -100 * v);
  if (v > 0.02) return fixed("thin %.0f", 100 * v);
  return "flat";
}

// Draws one point per whole point of width around the middle line. Type 0 is sparse spikes, type 1
// plain noise, and the others a hum of three harmonics.
std::vector<ImVec2> retro_noise_points(const ImRect& pr, size_t type, float a) {
  const int n = static_cast<int>(std::floor(pr.GetWidth()));
  const float h = pr.GetHeight(), ym = mid_y(pr);
  // The fixed seed makes a rebuild with the same inputs give the same picture. It must not be
  // zero, because the xorshift steps below would then yield zero for ever.
  uint32_t s = 0x12345678;
  const auto draw = [&s] {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // The upper 24 bits fit a float exactly and are scaled to -1 up to just under 1.
    return static_cast<float>(s >> 8) / 8388608.0f - 1;
  };
  // Keeps a quarter of the height at amount 0, so the trace stays visible; at 0.5 the factor is
  // 0.625.
  const float amp = 0.45f * h * (0.25f + 0.75f * std::min(a, 1.0f));
  std::vector<ImVec2> pts;
  pts.reserve(std::max(n, 0));
  for (int j = 0; j < n; ++j) {
    const float t = static_cast<float>(j) / static_cast<float>(n);
    float v;
    if (type == 0) {
      const float r1 = draw(), r2 = draw();
      // The draws are even over -1..1, so a spike comes up in about 3.5% of the points at amount 0
      // and 7.5% at amount 1. Its size is 0.5 to 1 with the sign of the second draw.
      if (r1 > 0.93f - 0.08f * a) {
        const float r3 = draw();
        v = std::copysign(0.5f + 0.5f * std::abs(r3), r2);
      } else {
        v = 0.08f * r2;
      }
    } else if (type == 1) {
      v = 0.45f * draw();
    } else {
      // 3.6 against 3 cycles keeps the ratio of 60 Hz to 50 Hz.
      const float phi = 2 * std::numbers::pi_v<float> * t * (type == 2 ? 3.0f : 3.6f);
      v = 0.6f * std::sin(phi) + 0.25f * std::sin(2 * phi) + 0.12f * std::sin(3 * phi);
    }
    pts.emplace_back(pr.Min.x + t * pr.GetWidth(), ym - v * amp);
  }
  return pts;
}

// Shows two periods of a sine, 96 samples at 48 kHz, blended by the amount with a copy that is
// held and rounded. At 12000 Hz each value is held for 4 samples; with 2 bits there are 2 levels
// per side, so the peak of 0.9 becomes 1.0.
std::vector<ImVec2> retro_digital_points(const ImRect& pr, float a, double bits, double rate_hz) {
  const int n = static_cast<int>(std::floor(pr.GetWidth()));
  // The limits keep the hold between 1 and 480 samples: a rate of zero cannot divide, and rates
  // above 48000 leave the timing untouched.
  const double hold = std::max(48000 / std::max(rate_hz, 100.0), 1.0);
  const double levels = std::pow(2.0, bits - 1);
  std::vector<ImVec2> pts;
  for (int j = 0; j <= n; ++j) {
    const double s = 96.0 * j / std::max(n, 1);
    const double held = hold * std::floor(s / hold);
    const double crushed = kit::round_half_away(0.9 * std::sin(2 * std::numbers::pi * held / 48) * levels) / levels;
    const double clean = 0.9 * std::sin(2 * std::numbers::pi * s / 48);
    const double y = (1 - a) * clean + a * crushed;
    pts.emplace_back(pr.Min.x + static_cast<float>(j), mid_y(pr) - 0.45f * pr.GetHeight() * static_cast<float>(y));
  }
  return pts;
}

// Plots the frequency response from 20 Hz to 20 kHz on a log axis, with 12 dB filling 0.45 of the
// height either way. The peak at 85 Hz grows to 4 dB, while the low-pass falls from 20 kHz to 9
// kHz at amount 1, passing about 13.4 kHz at 0.5.
std::vector<ImVec2> retro_magnetic_points(const ImRect& pr, float a) {
  const int n = static_cast<int>(std::floor(pr.GetWidth()));
  const dsp::SectionSpec sections[] = {
      {dsp::FilterKind::Peak, 85, 1.1f, 4 * a},
      {dsp::FilterKind::LowPass, 20000 * std::pow(0.45f, a), 0.6f, 0},
  };
  std::vector<double> freqs(n + 1);
  for (int j = 0; j <= n; ++j) freqs[j] = 20 * std::pow(1000.0, static_cast<double>(j) / std::max(n, 1));
  // The rate is fixed at 48 kHz, so the cache signature needs no sample rate.
  const std::vector<float> db = dsp::sections_db(sections, 48000, freqs);
  std::vector<ImVec2> pts;
  for (int j = 0; j <= n; ++j)
    pts.emplace_back(pr.Min.x + static_cast<float>(j),
                     mid_y(pr) - 0.45f * pr.GetHeight() * std::clamp(db[j] / 12, -1.0f, 1.0f));
  return pts;
}

void retro_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view) {
  host::PanelHost& host = fx.host;
  ImDrawList* p = ui.painter;
  const uintptr_t editor = reinterpret_cast<uintptr_t>(&view);
  const dsp::FxTap* tap = view.tap.get();
  const float magnitude = static_cast<float>(host.model(retro("magnitude")));
  const size_t type = retro_noise_type(host.model(retro("noise_type")));
  const double rate = host.model(retro("wobble_rate_hz")), bits = host.model(retro("bits")),
               rate_hz = host.model(retro("rate_hz"));

  dynamics::frame(ui, rect, 1);
  const RetroLayout l = retro_layout(rect);
  const ImRect& t = l.top;
  const float k = l.column_knob;
  for (size_t i = 0; i < 6; ++i) {
    const Module& mod = MODULES[i];
    const ImRect& col = l.columns[i];
    const ImRect& pr = l.pictures[i];
    // The master scales all six amounts: 0.5 with a magnitude of 0.4 gives 0.2.
    const float a = static_cast<float>(host.model(mod.param)) * magnitude;
    // An inactive column still gets its picture and knob, but in muted colours and without live
    // readings.
    const bool active = a > 0.001f && !snapshot.dim;
    const float x0 = col.Min.x, x1 = col.Max.x, h = pr.GetHeight(), ym = mid_y(pr);
    kit::fill(p, col, 4, COLUMN_FILL);
    p->PushClipRect(ImVec2(x0 + 1, col.Min.y + 1), ImVec2(x1 - 1, col.Max.y - 1), true);
    if (active) p->AddRectFilled(ImVec2(x0, t.Min.y), ImVec2(x1, t.Min.y + 3), theme::to_im(op(mod.colour, 216)));
    widgets::caps(ui.cx, p, ImVec2(x0 + 8, t.Min.y + 13), LEFT_CENTRE, mod.title,
                  active ? mod.colour : INACTIVE_TITLE);
    // Skips the picture when the panel is too low for it; the knob further down is drawn either
    // way.
    if (h > 12) {
      kit::fill(p, pr, 2, PICTURE_FILL);
      const theme::Rgba base = active ? mod.colour : color::CAPTION;
      const theme::Rgba trace = op(base, active ? 242 : 127);
      // One list serves all columns and holds each value a builder reads. Turning the bits knob
      // therefore also rebuilds cached pictures that do not use it.
      const float words[] = {static_cast<float>(i), a, static_cast<float>(type), static_cast<float>(rate),
                             static_cast<float>(bits), static_cast<float>(rate_hz), pr.Min.x, pr.Min.y,
                             pr.GetWidth(), h};
      const uint64_t sig = color::hkey(words);
      // Not for the module with slot -1: the cast would turn that into 255. Its case draws
      // directly instead.
      const auto picture = [&](auto build) {
        return color::cached(editor, color::slot(snapshot.id, static_cast<uint8_t>(mod.slot)), sig, build);
      };
      const auto rule = [&] { p->AddLine(ImVec2(pr.Min.x, ym), ImVec2(pr.Max.x, ym), theme::to_im(color::RULE), 1.0f); };
      switch (i) {
        case 0: {
          path(p, picture([&] { return retro_noise_points(pr, type, a); }), op(base, active ? 229 : 102), 1.0f);
          if (fx.live && active && tap && tap->meter(2) > 0.00001f)
            p->AddCircleFilled(ImVec2(x1 - 10, t.Min.y + 13), 3.5f, theme::to_im(mod.colour));
          break;
        }
        case 1: {
          rule();
          if (fx.live && active) {
            if (tap && !tap->rings().empty()) {
              const std::vector<float> hist = kit::read_hist(tap->ring(0), 160);
              std::vector<ImVec2> pts;
              // Dividing by 159 puts the last of 160 readings on the right edge. Readings are
              // limited to plus or minus 30, which spans the full height.
              for (size_t j = 0; j < hist.size(); ++j)
                pts.emplace_back(pr.Min.x + pr.GetWidth() * static_cast<float>(j) / 159,
                                 pr.Max.y - h * (0.5f + 0.5f * std::clamp(hist[j] / 30, -1.0f, 1.0f)));
              path(p, pts, trace, 1.5f);
              widgets::num(ui.cx, p, ImVec2(pr.Max.x - 3, pr.Max.y - 7), RIGHT_CENTRE,
                           fixed("%+.0f ct", tap->meter(0)), 8.5f, color::READOUT);
            }
          } else {
            // Without live audio the curve is computed over 2.5 seconds, at four points per point
            // of width so that fast wobble stays smooth. It adds a cosine at the set rate, whose
            // size grows with that rate, to a fixed one of about 6.3 Hz.
            path(p, picture([&] {
                   const int n = 4 * static_cast<int>(std::floor(pr.GetWidth()));
                   std::vector<ImVec2> pts;
                   for (int j = 0; j <= n; ++j) {
                     const double u = 2.5 * j / std::max(n, 1);
                     const double c = a * (16.336281 * 1.731 * rate * std::cos(2 * std::numbers::pi * rate * u) +
                                           6.852002 * std::cos(39.584068 * u));
                     pts.emplace_back(pr.Min.x + static_cast<float>(j) / 4,
                                      ym - 0.45f * h * static_cast<float>(std::clamp(c / 30, -1.0, 1.0)));
                   }
                   return pts;
                 }),
                 trace, 1.5f);
          }
          widgets::num(ui.cx, p, ImVec2(pr.Min.x + 3, pr.Min.y + 7), LEFT_CENTRE, fixed("%.1f Hz", rate), 8.5f,
                       color::CAPTION);
          break;
        }
        case 2: {
          p->AddLine(ImVec2(pr.Min.x, pr.Max.y), ImVec2(pr.Max.x, pr.Min.y), theme::to_im(color::RULE), 1.0f);
          path(p, picture([&] {
                 std::vector<ImVec2> pts;
                 // The drive g goes from 1 through 4 at amount 0.5 to 13 at amount 1. At amount 0
                 // the curve is the straight line y = x; at 0.5 an input of 1 gives about 0.5 +
                 // 0.5 x 0.354, or 0.68.
                 const float g = 1 + 12 * a * a;
                 for (int j = 0; j <= 60; ++j) {
                   const float x = 2.0f * static_cast<float>(j) / 60 - 1;
                   const float y = std::clamp((1 - a) * x + a * std::pow(g, -0.75f) * std::tanh(g * x), -1.1f, 1.1f);
                   pts.emplace_back(pr.GetCenter().x + 0.45f * pr.GetWidth() * x, ym - 0.42f * h * y);
                 }
                 return pts;
               }),
               trace, 1.5f);
          break;
        }
        case 3: {
          path(p, picture([&] { return retro_digital_points(pr, a, bits, rate_hz); }), trace, 1.5f);
          widgets::num(ui.cx, p, ImVec2(pr.Min.x + 3, pr.Min.y + 7), LEFT_CENTRE, fixed("%.0f bit", bits), 8.5f,
                       color::CAPTION);
          widgets::num(ui.cx, p, ImVec2(pr.Max.x - 3, pr.Max.y - 7), RIGHT_CENTRE, kit::fmt_hz(rate_hz), 8.5f,
                       color::CAPTION);
          break;
        }
        case 4: {
          const float q = pr.GetWidth() / 16, b = pr.Max.y - 2, full = h - 6;
          const float m = 0.25f + 0.75f * std::min(a, 1.0f);
          // The bars decay exponentially from the first, which is drawn brighter; the ninth has
          // about 8% of its height. The overall scale never drops below a quarter, so an amount of
          // 0 still shows a tail.
          for (int e = 0; e < 16; ++e) {
            const float top = b - full * m * (e == 0 ? 1.0f : std::exp(-static_cast<float>(e) / 3.2f));
            kit::fill(p, ImRect(pr.Min.x + q * static_cast<float>(e) + 1, top, pr.Min.x + q * static_cast<float>(e + 1) - 1, b),
                      1, op(base, e == 0 ? 229 : 140));
          }
          break;
        }
        default: {
          rule();
          path(p, picture([&] { return retro_magnetic_points(pr, a); }), trace, 1.5f);
          // The bar hangs from the top and grows as the meter drops below 1: a reading of 0.7
          // fills 30% of the height. Dips of 2% or less are ignored.
          if (fx.live && active && tap && 1 - tap->meter(1) > 0.02f)
            kit::fill(p, ImRect(pr.Max.x - 6, pr.Min.y + 2, pr.Max.x - 2, pr.Min.y + 2 + (h - 4) * (1 - tap->meter(1))),
                      1, DROPOUT);
          break;
        }
      }
    }
    param::knob_fmt(host, ui, mod.param, i == 0 ? NOISE_KNOB[type] : std::string_view("AMOUNT"), mod.colour,
                    color::pct, (x0 + x1) / 2, t.Max.y - k / 2 - 30, k);
    // Popped before the outlines, because the outer one lies a point outside the column.
    p->PopClipRect();
    kit::stroke_inside(p, col, 4, 1, rgb(0x0A, 0x0B, 0x0C));
    kit::stroke_inside(p, ImRect(x0 - 1, col.Min.y - 1, x1 + 1, col.Max.y + 1), 5, 1, rgb(0x26, 0x29, 0x2E));
  }

  // Bottom row: the noise type and the shared knobs.
  const ImRect& kw = l.knobs;
  const float y0 = kw.Min.y + 8 + l.knob / 2 - 9;
  widgets::caps(ui.cx, p, ImVec2(kw.Min.x + 11, y0 - 8), LEFT_CENTRE, "NOISE TYPE", color::CAPTION);
  if (const auto pick = kit::dropdown(ui, ImRect(kw.Min.x + 10, y0, kw.Min.x + 106, y0 + 22),
                                      ui.make_id("rnoise", snapshot.id), NOISE_OPTIONS, type))
    host.send(retro("noise_type"), static_cast<double>(*pick), std::nullopt);
  // Seven knobs share the width right of the dropdown. With a row from 0 to 814 each slot is 100
  // wide, and the centres fall at 164, 264 and so on.
  const float slot_w = (kw.Max.x - (kw.Min.x + 114)) / 7, ks = 0.8f * l.knob, ky = kw.Min.y + 10 + 0.4f * l.knob;
  const auto at = [&](int j) { return kw.Min.x + 114 + slot_w * (static_cast<float>(j) + 0.5f); };
  param::knob(host, ui, retro("wobble_rate_hz"), "WOW", color::READOUT, at(0), ky, ks);
  param::knob_fmt(
      host, ui, retro("bits"), "BITS", color::READOUT, [](double v) { return fixed("%.0f bit", v); }, at(1),
      ky, ks);
  param::knob(host, ui, retro("rate_hz"), "RATE", color::READOUT, at(2), ky, ks);
  param::knob_fmt(host, ui, retro("tone"), "TONE", AMBER, retro_tone_text, at(3), ky, ks);
  param::knob_fmt(host, ui, retro("magnitude"), "MASTER", AMBER, color::pct, at(4), ky, ks);
  param::knob_fmt(host, ui, retro("mix"), "MIX", AMBER, color::pct, at(5), ky, ks);
  param::knob(host, ui, retro("output_db"), "OUTPUT", AMBER, at(6), ky, ks);
}

}  // namespace plenvor::panels::fx
