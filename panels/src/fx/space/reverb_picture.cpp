/*
 * Turns decay times and early reflections into the static reverb picture, and draws the moving
 * marks on top of it. build_verb draws the grid, fill, taps and curves, then leaves the readout
 * numbers and the low curve in the point list stored with the cached picture. verb_numbers,
 * level_dot and verb_live later read that list by fixed offsets, so its layout is a contract
 * between them. The rest is the parameter table and the text for values.
 */
#include "fx/space/reverb_picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/param_ref.h"
#include "dsp/space/reverb_display.h"
#include "dsp/space/reverb_params.h"
#include "fx/space/shapes.h"
#include "fx/space/time_kit.h"
#include "kit/fmt.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"

namespace plenvor::panels::fx::space {

namespace {

consteval dsp::ParamRef reverb(std::string_view name) {
  return dsp::param_ref(dsp::space::REVERB_PARAMS, name);
}

using theme::rgb;

constexpr theme::Rgba GRID = rgb(0x1A, 0x1C, 0x20);
constexpr theme::Rgba HIGHS = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba DRY = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba BRACKET = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba DOT = rgb(0x0D, 0x0E, 0x10);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);
// The envelopes peak just below the top of the plot, in dB.
constexpr float PEAK = -3;

// Times past the span are pinned to the right edge, so a long tail stays inside the plot. The span
// must not be 0.
float x_of(const VerbGeometry& g, float t) {
  return g.plot.Min.x + g.plot.GetWidth() * std::clamp(t / g.span, 0.0f, 1.0f);
}
// 0 dB is the top and -60 dB the bottom, so -20 dB lies a third of the way down.
float y_of(const VerbGeometry& g, float db) {
  return g.plot.Min.y + g.plot.GetHeight() * std::clamp(db / -60, 0.0f, 1.0f);
}

}  // namespace

// The order must match VerbValue, because callers index the values read through this table with
// that enum.
const std::array<dsp::ParamRef, VERB_VALUES>& verb_params() {
  static constexpr std::array<dsp::ParamRef, VERB_VALUES> PARAMS = {
      reverb("size"),          reverb("damping"),  reverb("predelay_ms"), reverb("low_cut"),
      reverb("width"),         reverb("mix"),      reverb("algo"),        reverb("decay_s"),
      reverb("predelay_sync"), reverb("high_cut"), reverb("mod_depth"),   reverb("mod_rate"),
      reverb("early"),         reverb("duck")};
  return PARAMS;
}

float time_step(float span) {
  return span <= 1 ? 0.1f : span <= 2 ? 0.25f : span <= 4 ? 0.5f : span <= 10 ? 1 : span <= 30 ? 5 : span <= 60 ? 10 : 20;
}

// Point 0 is the start at -60 dB, points 1 to 10 rise and points 11 to 90 fall in a straight line.
// The rise is fast at first: halfway through the build it is already at about -10 dB. The fall
// loses 60 dB over the decay time, so point 50 is at -33 dB and the last ones, below -60, rest on
// the bottom.
std::vector<ImVec2> envelope(const VerbGeometry& g, float decay, float pre, float build) {
  std::vector<ImVec2> pts;
  pts.reserve(91);
  pts.emplace_back(x_of(g, pre), y_of(g, -60));
  for (int i = 1; i <= 10; ++i) {
    const float f = static_cast<float>(i) / 10;
    pts.emplace_back(x_of(g, pre + f * build), y_of(g, -60 + (PEAK + 60) * (1 - std::pow(1 - f, 3.0f))));
  }
  // The floor keeps the division below away from zero.
  const float dd = std::max(decay, 0.02f);
  for (int i = 11; i <= 90; ++i) {
    const float d = dd * static_cast<float>(i - 10) / 80;
    pts.emplace_back(x_of(g, pre + build + d), y_of(g, PEAK - 60 * d / dd));
  }
  return pts;
}

void build_verb(ImDrawList& d, std::vector<ImVec2>& points, const VerbGeometry& g, const VerbNumbers& n,
                const dsp::ParamMap& params, theme::Rgba accent) {
  const ImRect& plot = g.plot;
  const float step = time_step(g.span);
  for (int i = 0;; ++i) {
    const float t = static_cast<float>(i) * step;
    if (!(t < g.span - 0.001f)) break;
    const float x = px(x_of(g, t));
    kit::line(&d, ImVec2(x, plot.Min.y - 4), ImVec2(x, g.frame.Max.y - 2), theme::to_im(GRID));
  }
  for (const float k : {1.0f / 3, 2.0f / 3, 1.0f}) {
    const float y = px(plot.Min.y + plot.GetHeight() * k);
    kit::line(&d, ImVec2(g.frame.Min.x + 1, y), ImVec2(g.frame.Max.x - 1, y), theme::to_im(GRID));
  }
  const float build = dsp::space::build_secs(params);
  const std::vector<ImVec2> low = envelope(g, n.decay_low, n.pre, build);
  const std::vector<ImVec2> high = envelope(g, n.decay_high, n.pre, build);
  const float bottom = y_of(g, -60);
  const theme::Rgba faint = at_alpha(accent, 7);
  // Opacity follows the curve's height: 66 of 255 at the -3 dB peak, 12 at the bottom. The lower
  // corners use a constant 7, so the fill fades downwards.
  const auto alpha_at = [&](float y) {
    return at_alpha(accent, static_cast<int>(
                                std::trunc((0.05f + 0.22f * std::clamp((bottom - y) / plot.GetHeight(), 0.0f, 1.0f)) * 255)));
  };
  for (size_t i = 0; i + 1 < low.size(); ++i) {
    const ImVec2 a = low[i], b = low[i + 1];
    quad(d, a, b, ImVec2(b.x, bottom), ImVec2(a.x, bottom), alpha_at(a.y), alpha_at(b.y), faint, faint);
  }
  const theme::Rgba light = theme::toward(accent, WHITE, 0.35f);
  for (const auto& [s, db] : dsp::space::early_taps(params)) {
    const float x = x_of(g, n.pre + s);
    // Taps are timed from the end of the pre-delay. The -59 dB floor leaves a short stub for even
    // the quietest.
    d.AddLine(ImVec2(x, y_of(g, std::max(db, -59.0f))), ImVec2(x, bottom), theme::to_im(light), 2);
  }
  kit::stroke(&d, high.data(), static_cast<int>(high.size()), theme::to_im(HIGHS), 0, 1.5f);
  kit::stroke(&d, low.data(), static_cast<int>(low.size()), theme::to_im(accent), 0, 2);
  d.AddLine(ImVec2(x_of(g, 0), bottom), ImVec2(x_of(g, 0), plot.Min.y), theme::to_im(DRY), 2);
  if (n.pre > 0.002f) {
    const float y = bottom - 6, xp = x_of(g, n.pre);
    d.AddLine(ImVec2(x_of(g, 0), y), ImVec2(xp, y), theme::to_im(BRACKET), 1);
    d.AddLine(ImVec2(xp, y - 3), ImVec2(xp, y + 3), theme::to_im(BRACKET), 1);
  }
  // Two points carry numbers instead of positions, and the low curve follows from index 2. Readers
  // of the list depend on this order.
  points.clear();
  points.emplace_back(n.decay_low, n.decay_high);
  points.emplace_back(n.pre, 0.0f);
  points.insert(points.end(), low.begin(), low.end());
}

// With no cached picture the defaults of VerbNumbers come back.
VerbNumbers verb_numbers(const Cached* c) {
  if (!c || c->points.size() < 2) return {};
  return {c->points[0].x, c->points[0].y, c->points[1].x};
}

std::optional<ImVec2> level_dot(const Cached& c, const VerbGeometry& g, float level_db) {
  // Written as a negation so that a NaN level gives no dot either.
  if (!(level_db > -59) || c.points.size() < 13) return std::nullopt;
  const float target = y_of(g, level_db);
  // The search starts at the first falling point, past the two number points and the eleven of the
  // rise; otherwise it could stop on the rising side. The dot takes that point's x but the exact
  // height of the level.
  for (size_t i = 2 + 11; i < c.points.size(); ++i)
    if (c.points[i].y >= target) return ImVec2(c.points[i].x, target);
  return std::nullopt;
}

void verb_live(ImDrawList* p, const Cached& c, const VerbGeometry& g, float depth, float phase, float level_db) {
  const size_t first = 2 + 11;
  if (depth > 0.01f && c.points.size() >= 15) {
    // Moves the line by up to 3 pixels at full depth. A phase of 1 is a full turn, and one wave
    // spans about 14 points.
    const auto shift = [&](size_t j) {
      return 3 * depth * std::sin(2 * std::numbers::pi_v<float> * phase + 0.45f * static_cast<float>(j));
    };
    // Steps of two leave out every other segment, which makes the line dashed.
    for (size_t i = first; i + 1 < c.points.size(); i += 2) {
      const size_t j = i - first;
      const ImVec2 a = c.points[i], b = c.points[i + 1];
      p->AddLine(ImVec2(a.x, a.y + shift(j)), ImVec2(b.x, b.y + shift(j + 1)), theme::to_im(at_alpha(WHITE, 89)), 1);
    }
  }
  if (const auto dot = level_dot(c, g, level_db)) {
    p->AddCircleFilled(*dot, 4.5f, theme::to_im(DOT));
    p->AddCircle(*dot, 4.5f, theme::to_im(WHITE), 0, 2);
  }
}

// Below 0.005 the percentage would round to 0, so the word replaces it.
std::string verb_width_text(double v) { return v < 0.005 ? "mono" : pct(v); }

std::string early_text(double v) {
  if (v < 0.02) return "tail only";
  if (v > 0.98) return "early only";
  return pct(v);
}

std::string mod_rate_text(double v) { return kit::fixed(v, 2) + " Hz"; }

// Indexed by the algorithm value itself, with Classic first, unlike the selector's order; values
// out of range take the nearest name.
std::string_view algo_name(int a) {
  static constexpr std::string_view NAMES[] = {"Classic", "Plate", "Hall", "Room", "Chamber", "Space"};
  return NAMES[std::clamp(a, 0, 5)];
}

}  // namespace plenvor::panels::fx::space
