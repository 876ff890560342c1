/*
 * Turns the delay's values and the tempo into a drawn echo. echo_frame derives the times, the
 * repeat count and the visible span; build_echo lays out grid, dry hit and repeats from them and
 * leaves one item per repeat with its level. echo_duck reads those items to shade the bars, so it
 * needs the geometry they were built with. Both measure bars with echo_len, and the value arrays
 * follow the order of EchoValue.
 */
#include "fx/space/echo_picture.h"

#include <algorithm>
#include <cmath>

#include "dsp/param_ref.h"
#include "dsp/space/echo_params.h"
#include "dsp/space/echo_repeats.h"
#include "fx/space/shapes.h"
#include "fx/space/time_kit.h"
#include "kit/fmt.h"
#include "kit/pixel_grid.h"

namespace plenvor::panels::fx::space {

namespace {

consteval dsp::ParamRef echo(std::string_view name) { return dsp::param_ref(dsp::space::ECHO_PARAMS, name); }

using theme::rgb;

constexpr theme::Rgba BAR_LINE = rgb(0x25, 0x28, 0x2D);
constexpr theme::Rgba BEAT_LINE = rgb(0x1A, 0x1C, 0x20);
constexpr theme::Rgba DRY = rgb(0xE8, 0xE6, 0xE0);
// The channels are already scaled by the alpha of 198, as in faded: 0x10 becomes 12.
constexpr theme::Rgba SHADE = {static_cast<uint8_t>(std::lround(0x0D * 198 / 255.0)),
                                static_cast<uint8_t>(std::lround(0x0E * 198 / 255.0)),
                                static_cast<uint8_t>(std::lround(0x10 * 198 / 255.0)), 198};

uint8_t channel(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// The faded end of a bar: the colour's alpha x 0.35 (truncated), stored channels scaled to it.
theme::Rgba faded(theme::Rgba c) {
  // An opaque colour gets alpha 89 (255 x 0.35 = 89.25), and its channel of 200 becomes 70.
  const int a = static_cast<int>(std::trunc(c.a * 0.35));
  const auto s = [a](uint8_t v) { return channel(v * a / 255.0); };
  return {s(c.r), s(c.g), s(c.b), static_cast<uint8_t>(a)};
}

// One bar at x for the sides it is heard on, fading toward the centre line; answers its rectangle.
ImRect bar(ImDrawList& d, const EchoGeometry& g, float x, float db, float wd, theme::Rgba c, bool left,
           bool right) {
  const float h = echo_len(g.half, db);
  const theme::Rgba f = faded(c);
  const float x0 = x - wd / 2, x1 = x + wd / 2;
  if (left) quad(d, ImVec2(x0, g.mid - h), ImVec2(x1, g.mid - h), ImVec2(x1, g.mid), ImVec2(x0, g.mid), c, c, f, f);
  if (right) quad(d, ImVec2(x0, g.mid), ImVec2(x1, g.mid), ImVec2(x1, g.mid + h), ImVec2(x0, g.mid + h), f, f, c, c);
  if (left) d.AddLine(ImVec2(x0, g.mid - h), ImVec2(x1, g.mid - h), theme::to_im(c), 2);
  if (right) d.AddLine(ImVec2(x0, g.mid + h), ImVec2(x1, g.mid + h), theme::to_im(c), 2);
  return ImRect(x0, left ? g.mid - h : g.mid, x1, right ? g.mid + h : g.mid);
}

}  // namespace

// The order must match EchoValue, since the values are read back through that enum.
const std::array<dsp::ParamRef, ECHO_VALUES>& echo_params() {
  static constexpr std::array<dsp::ParamRef, ECHO_VALUES> PARAMS = {
      echo("time_ms"),  echo("sync"), echo("feedback"), echo("ping_pong"), echo("low_cut"),
      echo("high_cut"), echo("mix"),  echo("style"),    echo("feel"),      echo("saturation"),
      echo("wobble"),   echo("duck"), echo("width"),    echo("heads")};
  return PARAMS;
}

EchoFrame echo_frame(const std::array<double, ECHO_VALUES>& v, double bpm) {
  EchoFrame e;
  // Not-a-number is tested first because std::max(bpm, 20.0) would hand it through.
  e.bpm = std::isnan(bpm) ? 20.0 : std::max(bpm, 20.0);
  e.beat = 60 / e.bpm;
  e.style = static_cast<int>(std::clamp(kit::round_half_away(std::isnan(v[STYLE]) ? 0 : v[STYLE]), 0.0, 4.0));
  e.delay = v[SYNC] > 0 ? v[SYNC] * e.beat : v[TIME_MS] * 0.001;
  const double f = v[FEEDBACK];
  // The loss per pass in dB: feedback 0.5 loses 6.02, so 60 dB take 10 repeats; 0.9 would need 66
  // and is held at 48.
  const double step = f > 0.001 ? -20 * std::log10(f) : 120;
  e.count = static_cast<int>(std::clamp(std::ceil(60 / step), 1.0, 48.0));
  e.loop = e.delay * (e.style == 3 ? 3 : std::fabs(v[FEEL]) / 100 + 1);
  // Whole bars of four beats that hold all repeats plus 0.6 of a loop, and at least three loops.
  // At 120 BPM with a loop of 0.25 s and 10 repeats, 2.65 s need 2 bars.
  e.bars = static_cast<int>(
      std::clamp(std::ceil(std::max(e.loop * (e.count + 0.6), 3 * e.loop) / (4 * e.beat)), 1.0, 16.0));
  e.span = 4 * e.beat * e.bars;
  e.decay = f > 0.001 ? e.delay * (std::log(0.001) / std::log(f)) : e.delay;
  return e;
}

float echo_len(float half, float db) { return std::max(half * std::clamp(1 + db / 60, 0.0f, 1.0f), 1.5f); }

// Light is the accent moved 30 % toward white, dark is 80 % of the way to a fixed brown. A red of
// 155 runs from 185 to 103, so k = 0.5 gives 144.
theme::Rgba repeat_colour(theme::Rgba accent, double k) {
  const auto one = [k](uint8_t c, double dk) {
    const double light = std::round(c + (255 - c) * 0.3), dark = std::round(c + (dk - c) * 0.8);
    return channel(std::round(light + (dark - light) * k));
  };
  return rgb(one(accent.r, 90), one(accent.g, 72), one(accent.b, 56));
}

void build_echo(ImDrawList& d, std::vector<Item>& items, const EchoGeometry& g, const EchoFrame& e,
                const std::array<double, ECHO_VALUES>& v, const dsp::ParamMap& params, theme::Rgba accent) {
  const ImRect& plot = g.plot;
  const auto x = [&](double t) { return plot.Min.x + plot.GetWidth() * static_cast<float>(t / e.span); };

  const int nb = static_cast<int>(std::trunc(4.0 * e.bars));
  for (int i = 0; i <= nb; ++i) {
    // Beyond 8 bars only the bar lines stay.
    if (nb > 32 && i % 4 != 0) continue;
    const float xi = px(x(i * e.beat));
    kit::line(&d, ImVec2(xi, plot.Min.y - 4), ImVec2(xi, g.frame.Max.y - 2), theme::to_im(i % 4 == 0 ? BAR_LINE : BEAT_LINE));
  }
  const float h = g.half;
  // Bar length is linear in dB over 60 dB, so these lines mark -20 and -40 dB on both sides.
  for (const float y : {g.mid - 2 * h / 3, g.mid + 2 * h / 3, g.mid - h / 3, g.mid + h / 3})
    kit::line(&d, ImVec2(g.frame.Min.x + 1, px(y)), ImVec2(g.frame.Max.x - 1, px(y)), theme::to_im(BEAT_LINE));
  d.AddLine(ImVec2(g.frame.Min.x + 1, g.mid), ImVec2(g.frame.Max.x - 1, g.mid), theme::to_im(BAR_LINE), 1);

  const std::vector<dsp::space::Repeat> reps = dsp::space::repeats(params, e.bpm, e.span);
  double gap = e.delay;
  for (size_t i = 1; i < reps.size(); ++i) {
    const double dt = reps[i].time - reps[i - 1].time;
    // Repeats that sound together are skipped; their gap of nearly zero would squeeze all bars to
    // the minimum width.
    if (dt > 0.0001) gap = std::min(gap, dt);
  }
  const float w = std::clamp(0.3f * (x(gap) - x(0)), 2.5f, 14.0f);
  // The dry hit gets no item, so echo_duck leaves it unshaded.
  bar(d, g, x(0), 0, std::max(0.7f * w, 2.5f), DRY, true, true);

  // The style sets the loop's upper cutoff and the high cut can only lower it. For style 2 it
  // falls with the root of the delay: 2800 at 0.25 s, 5600 at 0.0625 s.
  const double fc0 = e.style == 1   ? 5200
                     : e.style == 2 ? std::clamp(2800 * std::sqrt(0.25 / std::max(e.delay, 0.02)), 1500.0, 6500.0)
                     : e.style == 3 ? 4200
                                    : 20000;
  const double fc = std::min(fc0, v[HIGH_CUT]), lc = v[LOW_CUT];
  // The floor of 1.0001 keeps l0 above zero, as t is divided by it.
  const double l0 = std::log(std::max(fc / std::max(lc, 20.0), 1.0001));
  for (const dsp::space::Repeat& r : reps) {
    const double n = r.pass;
    // Stacking n + 1 first-order filters narrows the band from both ends. With cuts at 100 and
    // 4200 and n = 3, 42 shrinks to about 9.1, giving t = 0.59 and k = 0.62.
    const double b =
        std::max(fc * std::sqrt(std::pow(2.0, 1 / (n + 1)) - 1) / std::max(lc * std::sqrt(n + 1), 20.0), 1.0);
    const double t = std::clamp(std::log(b) / l0, 0.0, 1.0);
    const double k = std::pow(1 - std::pow(t, 1.5), 0.8);
    const theme::Rgba c = repeat_colour(accent, k);
    const float xr = x(r.time);
    // The halo goes first so that the bar itself lies on top; it widens with each pass.
    if (v[WOBBLE] > 0.01)
      bar(d, g, xr, r.level, w + static_cast<float>(v[WOBBLE] * 10 * (1 + 0.15 * n)), at_alpha(c, 45), r.left,
          r.right);
    const ImRect rect = bar(d, g, xr, r.level, w, c, r.left, r.right);
    items.push_back({rect.Min.x, rect.Min.y, rect.Max.x, rect.Max.y, r.level});
  }
}

void echo_duck(ImDrawList* p, const Cached& c, const EchoGeometry& g, float duck_db) {
  // The negated test also returns when the value is not a number.
  if (!(duck_db > 0.2f)) return;
  for (const Item& it : c.items) {
    const float full = echo_len(g.half, it.value);
    // No 1.5 minimum here, so a bar ducked to nothing is shaded whole. With half 100, 6 dB off a
    // -12 dB bar shades the outer 10 of its 80.
    const float ducked = std::max(g.half * std::clamp(1 + (it.value - duck_db) / 60, 0.0f, 1.0f), 0.0f);
    const float band = std::max(full - ducked, 0.0f);
    // A rectangle that reaches above the centre line was drawn for the left side, one that reaches
    // below it for the right.
    if (it.y0 < g.mid - 0.5f) p->AddRectFilled(ImVec2(it.x0, it.y0), ImVec2(it.x1, it.y0 + band), theme::to_im(SHADE));
    if (it.y1 > g.mid + 0.5f) p->AddRectFilled(ImVec2(it.x0, it.y1 - band), ImVec2(it.x1, it.y1), theme::to_im(SHADE));
  }
}

std::string feedback_text(double v) {
  const double s = v > 0.001 ? -20 * std::log10(v) : 120;
  // Counts as echo_frame does but up to 99, so 0.9 reads 66 repeats.
  const auto n = static_cast<int>(std::clamp(std::ceil(60 / s), 1.0, 99.0));
  return pct(v) + " \xC2\xB7 " + std::to_string(n) + " rep.";
}

std::string feel_text(double v) {
  if (std::fabs(v) < 0.5) return "straight";
  return kit::fixed(v, 0, true) + " %";
}

std::string echo_width_text(double v) {
  if (std::fabs(v - 1) < 0.005) return "as is";
  if (v < 0.005) return "mono";
  return pct(v);
}

}  // namespace plenvor::panels::fx::space
