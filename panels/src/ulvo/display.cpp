/*
 * Draws the wavetable picture and the filter response from the parameter values, each in two
 * passes. The steady part is painted through `state.layers` under a key built from the values it
 * shows; the modulated position or curve is then drawn on top, outside that cache. The grid, the
 * steady curves and the live curves share `curve_x` and `curve_y`, which keeps them lined up.
 * `ulvo_display` supplies the wavetable shapes and keeps those made from user tables in
 * `state.previews`.
 */
#include "ulvo/display.h"

#include <algorithm>
#include <cmath>

#include "dsp/param_ref.h"
#include "dsp/ulvo/ulvo_params.h"
#include "hash/siphash.h"
#include "kit/paint.h"
#include "kit/pixel_grid.h"
#include "ulvo/derived.h"
#include "ulvo/style/layers.h"
#include "ulvo/style/paint.h"
#include "ulvo/style/swells.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::ulvo {

namespace {

using namespace style;
namespace u = dsp::ulvo;

constexpr size_t OSC_STRIDE = 18, FILTER_STRIDE = 8;
constexpr size_t FILTER1_ON = dsp::param_index(u::ULVO_PARAMS, "filter1_on");
constexpr size_t OSC1_TABLE = dsp::param_index(u::ULVO_PARAMS, "osc1_table");
constexpr size_t OSC1_POS = dsp::param_index(u::ULVO_PARAMS, "osc1_pos");
constexpr double LOW_HZ = 16, HIGH_HZ = 24000, LOW_DB = -42, HIGH_DB = 24;
constexpr Rgba ZERO_LINE{0x1C, 0x27, 0x2A, 0x59};
constexpr Rgba BEHIND{0x2E, 0x58, 0x7F, 0x7F};
constexpr Rgba FILL_TOP{0x0C, 0x32, 0x2B, 0x38};
constexpr Rgba LIVE_CURVE{0xC0, 0xCF, 0xE5, 0xE5};

dsp::ParamRef row(size_t index) { return dsp::ParamRef{u::ULVO_PARAMS, index}; }

// The rows of filter k (0 or 1): on, type, cutoff, res, morph, mix.
struct FilterRows {
  size_t on, type, cutoff, res, morph, mix;
};
FilterRows filter_rows(size_t k) {
  const size_t b = FILTER1_ON + FILTER_STRIDE * k;
  return {b, b + 1, b + 2, b + 3, b + 6, b + 7};
}

u::filter::Settings settings_of(host::PanelHost& host, const FilterRows& r) {
  u::filter::Settings s;
  const double type = std::round(host.model(row(r.type)));
  // A rounded type of zero or less becomes 0, because converting a negative double to an unsigned
  // type is undefined.
  s.type = type > 0 ? static_cast<uint64_t>(type) : 0;
  s.cutoff = static_cast<float>(host.model(row(r.cutoff)));
  s.resonance = static_cast<float>(host.model(row(r.res)));
  s.morph = static_cast<float>(host.model(row(r.morph)));
  s.mix = static_cast<float>(host.model(row(r.mix)));
  return s;
}

// The cached part: grid, 0 dB line, the filter behind and the filter in front.
void curve_picture(ImDrawList& list, const ImRect& rect, const u::filter::Settings (&f)[2], const bool (&on)[2],
                   size_t front) {
  for (const double hz : {100.0, 1000.0, 10000.0}) {
    const float x = std::round(curve_x(rect, hz)) + 0.5f;
    kit::line(&list, ImVec2(x, rect.Min.y), ImVec2(x, rect.Max.y), theme::to_im(LINE));
  }
  hline(&list, ZERO_LINE, rect.Min.x, rect.Max.x, curve_y(rect, 0));
  // The filter behind is drawn first, so the front one's fill and glow lie over it.
  const size_t back = 1 - front;
  if (on[back]) polyline(&list, response_points(rect, f[back]), BEHIND, 1.2f);
  if (on[front]) {
    const std::vector<ImVec2> points = response_points(rect, f[front]);
    grad(&list, points, FILL_TOP, Rgba{0, 0, 0, 0}, rect.Max.y);
    glow(&list, points, ACCENT, 1.8f);
  }
}

}  // namespace

float curve_x(const ImRect& rect, double hz) {
  // The scale is logarithmic: 100 Hz lies ln(100 / 16) / ln(1500) = 0.2506 of the way across.
  // Inputs under 1 Hz count as 1, which keeps the logarithm finite; those under 16 Hz still fall
  // left of the rectangle.
  return rect.Min.x + rect.GetWidth() * static_cast<float>(std::log(std::max(hz, 1.0) / LOW_HZ) / std::log(HIGH_HZ / LOW_HZ));
}

float curve_y(const ImRect& rect, double db) {
  // Levels outside -42 to 24 dB are pinned 4 points inside the edge. In a rectangle 74 points
  // high, 66 are used, one per dB, so 0 dB sits 46 above the bottom.
  const double level = std::clamp(db, LOW_DB, HIGH_DB);
  return rect.Max.y - 4 - static_cast<float>((level - LOW_DB) / (HIGH_DB - LOW_DB)) * (rect.GetHeight() - 8);
}

std::vector<ImVec2> response_points(const ImRect& rect, const dsp::ulvo::filter::Settings& settings) {
  std::vector<ImVec2> points(121);
  for (size_t i = 0; i <= 120; ++i) {
    // The points run from 20 Hz to 20 kHz in equal ratios: i = 40 gives 200 Hz. The axis is wider
    // than that, so the curve stops short of both sides.
    const double f = 20 * std::pow(1000.0, static_cast<double>(i) / 120);
    points[i] = ImVec2(curve_x(rect, f), curve_y(rect, u::filter::response_db(settings, 48000, static_cast<float>(f))));
  }
  return points;
}

void ulvo_swells(host::PanelHost& host, ui::Ui& ui, UlvoState& state, const Live& live, const ImRect& rect,
                 const model::Plugin&, size_t osc, Rgba colour, bool active) {
  ImDrawList* p = ui.painter;
  p->PushClipRect(rect.Min, rect.Max, true);
  kit::fill(p, rect, 4, WELL);
  const double t = std::round(host.model(row(OSC1_TABLE + OSC_STRIDE * osc)));
  const size_t table = t > 0 ? static_cast<size_t>(t) : 0;
  const double pos = host.model(row(OSC1_POS + OSC_STRIDE * osc));
  const auto preview = ulvo_display(state, table);
  const uint32_t frames = preview ? preview->frames : 0;
  // Picks the frame nearest the position: 64 frames at 0.5 give 31.5, rounded to 32. The test for
  // fewer than two also keeps frames - 1 from wrapping at zero.
  const uint32_t w =
      frames < 2 ? 0 : static_cast<uint32_t>(std::round(std::clamp(pos, 0.0, 1.0) * static_cast<double>(frames - 1)));
  const ImRect inner(rect.Min.x + 1, rect.Min.y + 1, rect.Max.x - 1, rect.Max.y - 1);
  if (preview) {
    // The position enters only as the frame `w`, so a knob move that stays on one frame keeps the
    // same key. Any new input to the picture must join the key, or a stale picture could be shown.
    const uint64_t key = Key("swell").s(table_name(state, table)).u(table).u(std::max<uint32_t>(frames, 1)).u(w)
                             .rect(rect).col(colour).u(active).done();
    paint(p, state.layers.get(slot("swell", osc), key,
                              [&](ImDrawList& list) { swells(&list, inner, *preview, w, colour, active); }));
    if (active) {
      const double m = live.modulated(OSC1_POS + OSC_STRIDE * osc, pos);
      // The live position is drawn directly, as putting it in the key would ask for a new picture
      // whenever modulation moves. Differences up to 0.004 are ignored.
      if (std::fabs(m - pos) > 0.004) swell_live(p, inner, *preview, static_cast<float>(m));
    }
  }
  kit::stroke_inside(p, rect, 4, 1, LINE);
  p->PopClipRect();
}

void ulvo_filter_curve(host::PanelHost& host, ui::Ui& ui, UlvoState& state, const Live& live, const ImRect& rect,
                       const model::Plugin&, size_t front, size_t slot_number) {
  ImDrawList* p = ui.painter;
  p->PushClipRect(rect.Min, rect.Max, true);
  kit::fill(p, rect, 4, WELL);
  front = std::min<size_t>(front, 1);
  const FilterRows rows[2] = {filter_rows(0), filter_rows(1)};
  const bool on[2] = {host.model(row(rows[0].on)) > 0.5, host.model(row(rows[1].on)) > 0.5};
  const u::filter::Settings f[2] = {settings_of(host, rows[0]), settings_of(host, rows[1])};
  Key key("fcurve");
  key.rect(rect).u(front).u(on[0]).u(on[1]);
  for (const auto& s : f) key.u(s.type).f(s.cutoff).f(s.resonance).f(s.morph).f(s.mix);
  paint(p, state.layers.get(slot("fcurve", slot_number), key.done(),
                            [&](ImDrawList& list) { curve_picture(list, rect, f, on, front); }));
  const float W = rect.GetWidth();
  const widgets::Anchor left{widgets::Align::Start, widgets::Align::Centre};
  const char* marks[] = {"100", "1k", "10k"};
  // These are the `curve_x` fractions for 100, 1000 and 10000 Hz on the 16 to 24000 Hz axis. They
  // must be worked out again if LOW_HZ or HIGH_HZ changes, or the labels leave their grid lines.
  const float at[] = {0.25058475f, 0.56543714f, 0.88028955f};
  for (int i = 0; i < 3; ++i)
    widgets::num(ui.cx, p, ImVec2(rect.Min.x + W * at[i] + 3, rect.Max.y - 7), left, marks[i], 8.5f, DIM);
  for (size_t k = 0; k < 2; ++k) {
    if (!on[k]) continue;
    u::filter::Settings m = f[k];
    m.cutoff = static_cast<float>(live.modulated(rows[k].cutoff, f[k].cutoff));
    m.resonance = static_cast<float>(live.modulated(rows[k].res, f[k].resonance));
    m.morph = static_cast<float>(live.modulated(rows[k].morph, f[k].morph));
    m.mix = static_cast<float>(live.modulated(rows[k].mix, f[k].mix));
    // Exact comparison works here because a float survives the trip to double and back: a setting
    // that `modulated` returns unchanged compares equal, and no second curve is drawn over the
    // first.
    if (m.cutoff != f[k].cutoff || m.resonance != f[k].resonance || m.morph != f[k].morph || m.mix != f[k].mix)
      polyline(p, response_points(rect, m), LIVE_CURVE, 1.2f);
  }
  if (!on[0] && !on[1])
    widgets::text(ui.cx, p, rect.GetCenter(), widgets::Anchor{widgets::Align::Centre, widgets::Align::Centre},
                  "Both filters off: straight to the amp", 10.5f, DIM);
  kit::stroke_inside(p, rect, 4, 1, LINE);
  p->PopClipRect();
}

std::string preview_key(size_t slot, const dsp::ulvo::recipes::UserTable& table) {
  hash::SipHasher13 h;
  // Hashing the data gives a table edited under the same name and sizes a new key, so its old
  // preview is not found again.
  h.write(table.data);
  return std::to_string(slot) + ":" + table.name + ":" + std::to_string(table.frames) + ":" +
         std::to_string(table.harm) + ":" + std::to_string(table.data.size()) + ":" + std::to_string(h.finish());
}

std::shared_ptr<const dsp::ulvo::tables::Display> ulvo_display(UlvoState& state, size_t index) {
  if (index < FACTORY_TABLES) return dsp::ulvo::tables::display(static_cast<unsigned>(index));
  const size_t slot = index - FACTORY_TABLES;
  // An index past the slots, or an empty slot, shows factory table 0.
  if (slot >= state.derived.user.size() || !state.derived.user[slot]) return dsp::ulvo::tables::display(0);
  const dsp::ulvo::recipes::UserTable& table = *state.derived.user[slot];
  const std::string key = preview_key(slot, table);
  const auto it = state.previews.find(key);
  if (it != state.previews.end()) return it->second;
  // A full cache is emptied whole before the new entry goes in. Callers hold shared pointers, so a
  // preview still in use outlives the clearing.
  if (state.previews.size() >= MAX_PREVIEWS) state.previews.clear();
  auto made = std::make_shared<const dsp::ulvo::tables::Display>(dsp::ulvo::tables::display_user(table));
  state.previews.emplace(key, made);
  return made;
}

}  // namespace plenvor::panels::ulvo
