#include "fx/eq/eq_panel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "dsp/eq/display.h"
#include "dsp/eq/eq_params.h"
#include "fx/eq/curve_memo.h"
#include "fx/eq/frame.h"
#include "fx/eq/still_bands.h"
#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/grids.h"
#include "kit/meters.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "kit/trace.h"
#include "param/controls.h"
#include "ui/galley.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx {

namespace {

using theme::rgb;
using widgets::Align;
using widgets::Anchor;

constexpr theme::Rgba GRAPH_FILL = rgb(0x0D, 0x0E, 0x10);
constexpr theme::Rgba GRID_LINE = rgb(0x1A, 0x1C, 0x20);
constexpr theme::Rgba ZERO_LINE = rgb(0x3A, 0x3E, 0x45);
constexpr theme::Rgba LABEL = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba HINT = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba NUMBER = rgb(0x12, 0x12, 0x12);
constexpr theme::Rgba LISTEN = rgb(0xD9, 0xB8, 0x3C);
constexpr theme::Rgba INFO_TEXT = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);

constexpr size_t METER_AUTO_GAIN = 24;

ImU32 im(theme::Rgba c) { return theme::to_im(c); }

constexpr dsp::ParamRef EQ_OUTPUT = dsp::param_ref(dsp::eq::EQ_PARAMS, "output_db");
constexpr dsp::ParamRef EQ_SCALE = dsp::param_ref(dsp::eq::EQ_PARAMS, "scale");
constexpr dsp::ParamRef EQ_AUTO_GAIN = dsp::param_ref(dsp::eq::EQ_PARAMS, "auto_gain");

// A band's live values, read by position.
BandCfg live_band(const Fx& fx, size_t band) {
  double values[dsp::eq::BAND_FIELDS];
  for (size_t field = 0; field < dsp::eq::BAND_FIELDS; ++field)
    values[field] = fx.pv(eq_ref(band, static_cast<dsp::eq::Field>(field)));
  return BandCfg::from_values(values);
}

// How far (points) a drawing may leave a curve's columns to draw it with fewer segments. A stroke's
// anti-aliased edges show its place to a fraction of a pixel; the edges of a fill drawn without
// fading, and dashes, show only which pixel centres they pass, so they take the coarser tolerance.
constexpr float LINE_TOLERANCE = 0.1f;
constexpr float AREA_TOLERANCE = 0.25f;

// Which points of a curve a drawing needs: the ends, and every point that lies more than the
// tolerance off the straight line from the last kept point to the one after it, with every point
// skipped in between also within it. Long flat stretches (a cut far below the graph, a bell's
// shoulders) then cost one segment instead of hundreds, and the picture moves by no more than the
// tolerance. Every LONGEST-th point is kept as well, so a change in one part of a curve changes
// which points are kept only up to the next of them, and the rest of the picture stays as it was
// drawn.
std::vector<bool> needed(std::span<const ImVec2> pts, float tolerance) {
  constexpr size_t LONGEST = 64;  // points one segment may stand for
  constexpr float ANY = std::numeric_limits<float>::infinity();
  std::vector<bool> keep(pts.size(), false);
  if (pts.empty()) return keep;
  keep.front() = keep.back() = true;
  // The slopes from the last kept point that pass within the tolerance of every point since.
  size_t last = 0;
  float lo = -ANY, hi = ANY;
  for (size_t i = 1; i + 1 < pts.size(); ++i) {
    const ImVec2 a = pts[last], p = pts[i], b = pts[i + 1];
    const float dx = p.x - a.x, bx = b.x - a.x;
    if (dx > 0 && bx > 0) {
      const float over = 1 / dx;
      lo = std::max(lo, (p.y - tolerance - a.y) * over);
      hi = std::min(hi, (p.y + tolerance - a.y) * over);
      const float slope = (b.y - a.y) / bx;
      if (slope >= lo && slope <= hi && i % LONGEST != 0) continue;
    }
    keep[i] = true;
    last = i;
    lo = -ANY, hi = ANY;
  }
  return keep;
}

std::vector<ImVec2> kept(std::span<const ImVec2> pts, const std::vector<bool>& keep) {
  std::vector<ImVec2> out;
  out.reserve(static_cast<size_t>(std::count(keep.begin(), keep.end(), true)));
  for (size_t i = 0; i < pts.size(); ++i)
    if (keep[i]) out.push_back(pts[i]);
  return out;
}

// A stroke through the points `keep` marks.
void polyline(ImDrawList* p, const std::vector<ImVec2>& pts, const std::vector<bool>& keep, theme::Rgba c, float w) {
  const std::vector<ImVec2> line = kept(pts, keep);
  if (line.size() >= 2) kit::stroke(p, line.data(), static_cast<int>(line.size()), im(c), 0, w);
}
void polyline(ImDrawList* p, const std::vector<ImVec2>& pts, theme::Rgba c, float w) {
  polyline(p, pts, needed(pts, LINE_TOLERANCE), c, w);
}

// The area between two curves sampled at the same columns, with the columns either of them needs
// (`upper_keep`, `lower_keep`: what `needed` marks on each at the area tolerance).
void fill_between(ImDrawList* p, const std::vector<ImVec2>& upper, const std::vector<bool>& upper_keep,
                  const std::vector<ImVec2>& lower, const std::vector<bool>& lower_keep, theme::Rgba c) {
  std::vector<bool> keep = upper_keep;
  for (size_t i = 0; i < keep.size(); ++i) keep[i] = keep[i] || lower_keep[i];
  kit::fill_between(p, kept(upper, keep), kept(lower, keep), c);
}

// A hash of a value's bits, for telling whether a picture drawn from it changed.
uint64_t hash_float(uint64_t h, float v) {
  h = (h ^ std::bit_cast<uint32_t>(v)) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}
uint64_t hash_points(uint64_t h, const std::vector<ImVec2>& points) {
  for (const ImVec2& p : points) h = hash_float(hash_float(h, p.x), p.y);
  return h;
}

// The band's static fill down to the 0 dB line (unless bypassed), its static line and its dashed extent.
void draw_still(ImDrawList* p, const StillBand& s, const std::vector<ImVec2>& base, const std::vector<bool>& base_area) {
  if (s.filled) {
    const double fill = (s.selected ? 0.26 : 0.13) * (s.cut ? 0.5 : 1.0);
    fill_between(p, s.fixed, s.fixed_area, base, base_area, at_alpha(s.colour, static_cast<int>(std::lround(255 * fill))));
  }
  polyline(p, s.fixed, at_alpha(s.colour, s.selected ? 242 : 140), s.selected ? 1.5f : 1.0f);
  if (!s.extent.empty())
    kit::dashed(p, kept(s.extent, needed(s.extent, AREA_TOLERANCE)), 1.0f, at_alpha(s.colour, 140), 3, 3);
}

// Step 1: the reply of the band request: an error on the status line, else the band it names.
void take_reply(const Fx& fx) {
  std::optional<host::Reply> reply = fx.host.reply("eq_band_add");
  if (!reply) return;
  if (!*reply) {
    fx.host.status(reply->error().message, true);
    return;
  }
  fx.state.selected = band_of_reply(**reply);
}

// Step 2: a new plug-in behind the view drops the drag unsent and keeps only a selection that is on.
void check_identity(const Fx& fx, const model::Plugin& snapshot) {
  FxUi& s = fx.state;
  if (snapshot.id == s.plugin_id) return;
  s.plugin_id = snapshot.id;
  s.drag.reset();
  if (s.selected) {
    const auto it = snapshot.params.find(eq_param_name(*s.selected, dsp::eq::FIELD_ON));
    if (it == snapshot.params.end() || !(it->second >= 0.5)) s.selected.reset();
  }
}

void gain_grid(EqFrame& f) {
  ImDrawList* p = f.ui.painter;
  const EqAxes& a = f.axes;
  const float step = a.range == 3 ? 1 : a.range == 6 ? 2 : a.range == 12 ? 3 : 10;
  for (float v = -a.range; v <= a.range + 0.01f; v += step) {
    const float y = std::round(a.y0 - v / a.range * a.half) + 0.5f;
    if (std::fabs(v) > 0.01f) kit::line(p, ImVec2(a.graph.Min.x, y), ImVec2(a.graph.Max.x, y), im(GRID_LINE));
    const bool labelled = a.range != 12 || std::fmod(std::fabs(v) + 0.01f, 6.0f) < 0.02f;
    if (!labelled) continue;
    const std::string text = std::fabs(v) < 0.01f ? "0" : kit::fixed(v, 0, true);
    const float ly = y - 13 < a.graph.Min.y ? y + 7.5f : y - 6.5f;
    widgets::num(f.ui.cx, p, ImVec2(a.graph.Max.x - 5, ly), {Align::End, Align::Centre}, text, 8.5f, LABEL);
  }
  p->AddLine(ImVec2(a.graph.Min.x, a.y0), ImVec2(a.graph.Max.x, a.y0), im(ZERO_LINE), 1);
}

void spectra(EqFrame& f, FxView& view) {
  if (!f.tap || f.tap->rings().size() < 2) return;
  const ImRect& g = f.axes.graph;
  const kit::FreqAxis axis{g.Min.x, g.Min.y, g.Max.x, g.Max.y, EQ_LO, EQ_HI};
  const auto n = static_cast<size_t>(std::clamp(std::floor(g.GetWidth() / 2), 64.0f, 640.0f));
  const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
  const struct {
    bool shown;
    size_t ring;
    theme::Rgba top, bottom, line;
    float width;
  } traces[] = {
      {f.fx.state.pre, 0, at_alpha(rgb(0x11, 0x13, 0x15), 40), at_alpha(rgb(0x03, 0x03, 0x04), 7),
       at_alpha(rgb(0x32, 0x36, 0x3C), 114), 1.0f},
      {f.fx.state.post, 1, at_alpha(rgb(0x10, 0x24, 0x28), 51), at_alpha(rgb(0x02, 0x04, 0x04), 5),
       at_alpha(rgb(0x43, 0x98, 0xA9), 216), 1.2f},
  };
  for (const auto& t : traces) {
    if (!t.shown) continue;
    kit::Analyzer& a = view.spectra[t.ring];
    a.update(f.tap->ring(t.ring), axis, n, f.tap->sr(), dt, 4.5f);
    if (a.silent()) continue;
    const std::vector<ImVec2> pts = a.points(g, -84, -6);
    kit::fill_grad(f.ui.painter, pts, t.top, t.bottom, g.Max.y);
    polyline(f.ui.painter, pts, t.line, t.width);
  }
}

// std::round without the library call: halves away from zero (heights far below 2^62).
double round_half_away(double v) { return static_cast<double>(static_cast<int64_t>(v + (v < 0 ? -0.5 : 0.5))); }

// Which curves a band draws: live, static (when the live offset shows) and the dynamic extent.
struct CurveRow {
  size_t band;
  double gs, gd;
  int live = -1, fixed = -1, extent = -1;
};

// A row for each band that is on, with the curves it asks for added to `asks`.
std::vector<CurveRow> curve_rows(const EqFrame& f, std::vector<dsp::eq::CurveAsk>& asks) {
  std::vector<CurveRow> rows;
  for (size_t b = 0; b < EQ_BANDS; ++b) {
    const BandCfg& c = f.bands[b];
    if (!c.on) continue;
    CurveRow r{b, c.type.has_gain() ? c.gain * f.scale : 0.0, 0.0};
    const bool dyn = c.type.has_gain() && std::fabs(c.dyn_range) > 0.05;
    if (dyn && !c.bypass) r.gd = f.live_gain[b];
    r.live = static_cast<int>(asks.size());
    asks.push_back({c, r.gs + r.gd});
    // Under 0.01 dB the live offset shows in the static curve; to a 256th of a dB, so that an
    // offset dying away redraws the kept static curves a few times rather than every frame.
    const double shown = std::fabs(r.gd) > 0.01 ? 0.0 : std::round(r.gd * 256) / 256;
    if (shown != r.gd) {
      r.fixed = static_cast<int>(asks.size());
      asks.push_back({c, r.gs + shown});
    } else {
      r.fixed = r.live;
    }
    if (dyn) {
      r.extent = static_cast<int>(asks.size());
      asks.push_back({c, r.gs + c.dyn_range * f.scale});
    }
    rows.push_back(r);
  }
  return rows;
}

// The graph's columns and how a curve of dB values goes through them.
struct CurvePlot {
  const EqAxes& a;
  std::vector<double> freqs;
  std::vector<float> xs;

  explicit CurvePlot(const EqAxes& axes) : a(axes) {
    const ImRect& g = a.graph;
    const int n = std::max(static_cast<int>(std::floor(g.GetWidth() / 2)), 32);
    freqs.resize(n + 1);
    xs.resize(n + 1);
    for (int i = 0; i <= n; ++i) {
      const double u = static_cast<double>(i) / n;
      freqs[i] = EQ_LO * std::pow(EQ_HI / EQ_LO, u);
      xs[i] = g.Min.x + static_cast<float>(u) * g.GetWidth();
    }
  }
  // Heights go to a 32nd of a point from the zero line: a band's far tail, which a moving live
  // gain shifts by far less, then lies still and is not drawn again.
  std::vector<ImVec2> points(const double* values) const {
    const ImRect& g = a.graph;
    std::vector<ImVec2> pts(xs.size());
    for (size_t i = 0; i < xs.size(); ++i) {
      const double v = std::clamp(values[i], -200.0, 200.0);
      const double y = std::clamp(a.y0 + round_half_away(-v / a.range * a.half * 32) / 32,
                                  static_cast<double>(g.Min.y - 40), static_cast<double>(g.Max.y + 40));
      pts[i] = ImVec2(xs[i], static_cast<float>(y));
    }
    return pts;
  }
};

// The bands' still shapes: taken from the memo while what they are made from stays the same, else
// made again (and the layer's key with them).
const EqStillMemo& still_bands(const EqFrame& f, FxView& view, const CurvePlot& plot, const std::vector<CurveRow>& rows,
                               std::span<const dsp::eq::CurveAsk> asks, const std::vector<double>& db) {
  if (!view.eq_still) view.eq_still = std::make_shared<EqStillMemo>();
  EqStillMemo& memo = *view.eq_still;
  const EqAxes& a = plot.a;
  const std::array<double, 9> placing = {a.y0,          a.half,        a.range,        a.graph.Min.x, a.graph.Min.y,
                                       a.graph.Max.x, a.graph.Max.y, f.sample_rate, static_cast<double>(plot.xs.size())};
  std::vector<StillSource> sources(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    const CurveRow& r = rows[k];
    const BandCfg& c = f.bands[r.band];
    StillSource& s = sources[k];
    s.colour = f.colour(r.band);
    s.selected = f.selected == r.band;
    s.filled = !c.bypass;
    s.cut = c.type.is_cut();
    s.fixed = asks[r.fixed];
    s.has_extent = r.extent >= 0;
    if (s.has_extent) s.extent = asks[r.extent];
  }
  if (memo.placing == placing && memo.sources == sources) return memo;
  const size_t cols = plot.xs.size();
  memo.bands.assign(rows.size(), {});
  uint64_t key = hash_float(0, a.y0);
  for (size_t k = 0; k < rows.size(); ++k) {
    const StillSource& from = sources[k];
    StillBand& s = memo.bands[k];
    s.colour = from.colour;
    s.selected = from.selected, s.filled = from.filled, s.cut = from.cut;
    s.fixed = plot.points(db.data() + rows[k].fixed * cols);
    s.fixed_area = needed(s.fixed, AREA_TOLERANCE);
    if (from.has_extent) s.extent = plot.points(db.data() + rows[k].extent * cols);
    const uint64_t flags = (s.selected ? 2u : 0u) | (s.filled ? 4u : 0u) | (s.cut ? 8u : 0u);
    key = hash_points(key ^ theme::to_im(s.colour) ^ flags << 32, s.fixed);
    if (!s.extent.empty()) key = hash_points(key ^ 1, s.extent);
  }
  memo.placing = placing;
  memo.sources = std::move(sources);
  memo.key = key;
  return memo;
}

// The sum curves, with the channel labels when the bands are split between channels.
void sum_curves(EqFrame& f, const CurvePlot& plot, const std::vector<double>& sum_a, const std::vector<double>& sum_b,
                bool split) {
  ImDrawList* p = f.ui.painter;
  const ImRect& g = plot.a.graph;
  const bool dim = f.snapshot.dim;
  const theme::Rgba sum_colour = dim ? BAND_GREY : SUM_A;
  if (split) polyline(p, plot.points(sum_b.data()), at_alpha(SUM_B, dim ? 76 : 229), 1.4f);
  const std::vector<ImVec2> a_pts = plot.points(sum_a.data());
  const std::vector<bool> a_keep = needed(a_pts, LINE_TOLERANCE);
  polyline(p, a_pts, a_keep, at_alpha(sum_colour, 25), 5.0f);
  polyline(p, a_pts, a_keep, sum_colour, 2.0f);
  if (split) {
    const ImRect first = widgets::caps(f.ui.cx, p, ImVec2(g.Min.x + 8, g.Min.y + 9), {Align::Start, Align::Centre},
                                       "LEFT \xC2\xB7 MID", sum_colour);
    widgets::caps(f.ui.cx, p, ImVec2(first.Max.x + 12, g.Min.y + 9), {Align::Start, Align::Centre},
                  "RIGHT \xC2\xB7 SIDE", SUM_B);
  }
}

// Band curves and the sum curves, all from the designs the processor runs.
void curves(EqFrame& f, FxView& view) {
  const EqAxes& a = f.axes;
  const CurvePlot plot(a);
  std::vector<dsp::eq::CurveAsk> asks;
  const std::vector<CurveRow> rows = curve_rows(f, asks);
  if (!view.eq_curves) view.eq_curves = std::make_shared<EqCurveMemo>();
  const std::vector<double>& db = remembered_curves(*view.eq_curves, asks, f.sample_rate, plot.freqs);
  const size_t cols = plot.xs.size();

  // What stays put while only live gains move (each band's static fill, static line and dashed
  // extent, in band order) is kept drawn in a layer, known again by its colours and points; the
  // live fills and lines go over it.
  ImDrawList* p = f.ui.painter;
  const EqStillMemo& still = still_bands(f, view, plot, rows, asks, db);
  if (ImDrawList* layer = f.ui.cx.layer(f.ui.make_id("eq_still"), still.key, p, ImRect(p->GetClipRectMin(), p->GetClipRectMax()))) {
    std::vector<ImVec2> base(cols);
    for (size_t i = 0; i < cols; ++i) base[i] = ImVec2(plot.xs[i], a.y0);
    const std::vector<bool> base_area = needed(base, AREA_TOLERANCE);
    for (const StillBand& s : still.bands) draw_still(layer, s, base, base_area);
  }
  std::vector<double> sum_a(cols, 0.0), sum_b(cols, 0.0);
  bool split = false;
  for (size_t k = 0; k < rows.size(); ++k) {
    const CurveRow& r = rows[k];
    const BandCfg& c = f.bands[r.band];
    const double* live_db = db.data() + r.live * cols;
    if (!c.bypass) {
      const bool first = c.place.first(), second = c.place.second();
      for (size_t i = 0; i < cols; ++i) {
        if (first) sum_a[i] += live_db[i];
        if (second) sum_b[i] += live_db[i];
      }
      if (c.place.kind != dsp::eq::Place::STEREO) split = true;
    }
    if (r.extent >= 0 && std::fabs(r.gd) > 0.01) {
      const std::vector<ImVec2> live = plot.points(live_db);
      const StillBand& s = still.bands[k];
      fill_between(p, live, needed(live, AREA_TOLERANCE), s.fixed, s.fixed_area, at_alpha(s.colour, 86));
      polyline(p, live, s.colour, 1.6f);
    }
  }
  sum_curves(f, plot, sum_a, sum_b, split);
}

void handles(EqFrame& f) {
  ImDrawList* p = f.ui.painter;
  const auto& drag = f.fx.state.drag;
  for (size_t b = 0; b < EQ_BANDS; ++b) {
    const BandCfg& c = f.bands[b];
    if (!c.on) continue;
    const theme::Rgba col = f.colour(b);
    const ImVec2 h = f.handles[b];
    const bool selected = f.selected == b;
    const bool lit = selected || f.hovered == b || (drag && drag->band == b);
    const float r = lit ? 9 : 8;
    if (c.type.has_gain() && std::fabs(c.dyn_range) > 0.05) {
      const ImVec2 d = f.dyn_handle(b);
      p->AddLine(h, d, im(at_alpha(col, 178)), 1);
      if (selected) {
        const ImVec2 q[4] = {{d.x, d.y - 4.5f}, {d.x + 4.5f, d.y}, {d.x, d.y + 4.5f}, {d.x - 4.5f, d.y}};
        p->AddConvexPolyFilled(q, 4, im(GRAPH_FILL));
        kit::stroke(p, q, 4, im(col), ImDrawFlags_Closed, 1.5f);
      } else {
        kit::disc(p, d, 2.5f, im(col), 12);
      }
    }
    if (!c.bypass && std::fabs(f.live_gain[b]) > 0.05) {
      const theme::Rgba light = theme::toward(col, WHITE, 0.5f);
      kit::disc(p, ImVec2(h.x, f.axes.gain_y(c.gain * f.scale + f.live_gain[b])), 3, im(light), 12);
    }
    if (selected) kit::disc(p, h, r + 5, im(at_alpha(col, 56)), 32);
    if (c.bypass) {
      kit::disc(p, h, r, im(GRAPH_FILL), 24);
      kit::ring(p, h, r - 0.5f, im(at_alpha(col, 204)), 24, 1.5f);
    } else {
      kit::disc(p, h, r, im(col), 24);
      const theme::Rgba dark = rgb(static_cast<uint8_t>(std::lround(col.r * 0.55)),
                                   static_cast<uint8_t>(std::lround(col.g * 0.55)),
                                   static_cast<uint8_t>(std::lround(col.b * 0.55)));
      kit::ring(p, h, r - 0.5f, im(dark), 24, 1.0f);
    }
    if (lit) kit::ring(p, h, 10, im(WHITE), 24, 1.5f);
    const std::string number = std::to_string(b + 1);
    widgets::num(f.ui.cx, p, ImVec2(h.x, h.y + 0.5f), {Align::Centre, Align::Centre}, number,
                 number.size() > 1 ? 8.0f : 9.5f, c.bypass ? col : NUMBER);
    if (c.place.kind != dsp::eq::Place::STEREO) {
      static constexpr const char* TAGS[] = {"", "L", "R", "M", "S"};
      widgets::caps(f.ui.cx, p, ImVec2(h.x + r + 4, h.y - r), {Align::Start, Align::Centre},
                    TAGS[c.place.index()], col);
    }
    if (f.solo == static_cast<int>(b + 1))
      widgets::caps(f.ui.cx, p, ImVec2(h.x, h.y + r + 8), {Align::Centre, Align::Centre}, "LISTEN", LISTEN);
  }
}

void info_box(EqFrame& f) {
  const auto& drag = f.fx.state.drag;
  const std::optional<size_t> band = drag ? std::optional<size_t>(drag->band) : f.hovered;
  if (!band || !f.bands[*band].on) return;
  const BandCfg& c = f.bands[*band];
  std::string text = kit::fmt_hz(c.freq) + "  " + kit::note_of(c.freq);
  if (c.type.has_gain()) text += "   " + kit::show(kit::Fmt::Db, c.gain);
  if (c.type.is_cut()) text += "   " + kit::fixed(c.slope, 0) + " dB/oct";
  text += "   Q " + kit::fixed(c.q, 2);
  theme::TextFormat format;
  format.family = theme::Family::Monospace;
  format.size = 10;
  format.colour = INFO_TEXT;
  const ui::Galley galley = ui::layout(f.ui.cx, text, format);
  const ImRect& g = f.axes.graph;
  const float w = galley.size.x + 14, h = galley.size.y + 8;
  const ImVec2 at = f.handles[*band];
  const float lo = g.Min.x + w / 2 + 4, hi = g.Max.x - w / 2 - 4;
  const float cx = lo <= hi ? std::clamp(at.x, lo, hi) : lo;
  const float cy = at.y - 30 < g.Min.y + 4 ? at.y + 28 : at.y - 26;
  const ImRect box(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2);
  ImDrawList* p = f.ui.painter;
  p->AddRectFilled(box.Min, box.Max, im(at_alpha(rgb(0x0F, 0x10, 0x12), 235)), 3);
  p->AddRect(box.Min, box.Max, im(at_alpha(BAND_COLOURS[*band % BAND_COLOURS.size()], 204)), 3, 0, 1.0f);
  ui::paint(p, ImVec2(box.Min.x + 7, box.Min.y + 4), galley);
}

void header(EqFrame& f) {
  const Fx& fx = f.fx;
  const bool narrow = f.layout.narrow;
  const ImRect& h = f.layout.header;
  const ImRect& g = f.axes.graph;
  const float top = h.Min.y, bottom = h.Max.y;
  const float cy = f.layout.header.Min.y + 11;  // top + pad + 10
  ui::Ui& ui = f.ui;
  ImDrawList* p = ui.painter;

  float x = g.Min.x;
  if (!narrow) {
    const ImRect cap = widgets::caps(ui.cx, p, ImVec2(x, cy), {Align::Start, Align::Centre}, "RANGE", HINT);
    x = cap.Max.x + 7;
  }
  const float range_w = narrow ? 108 : 132;
  static constexpr std::string_view RANGES[] = {"\xC2\xB1" "3", "\xC2\xB1" "6", "\xC2\xB1" "12", "\xC2\xB1" "30"};
  const float range = fx.state.range;
  const size_t chosen = range == 3 ? 0 : range == 6 ? 1 : range == 30 ? 3 : 2;
  if (const auto pick = kit::segmented(ui, ImRect(x, top, x + range_w, bottom), ui.make_id("eq_range"), RANGES,
                                       chosen, accent_of(f.snapshot, rgb(0xE3, 0xA5, 0x45)))) {
    static constexpr float VALUES[] = {3, 6, 12, 30};
    fx.state.range = VALUES[*pick];
  }
  x += range_w + (narrow ? 8 : 16);
  if (!narrow) {
    const ImRect cap = widgets::caps(ui.cx, p, ImVec2(x, cy), {Align::Start, Align::Centre}, "ANALYZER", HINT);
    x = cap.Max.x + 7;
  }
  const float sw = narrow ? 36 : 44;
  const ui::Response pre =
      kit::toggle(ui, ImRect(x, top, x + sw, bottom), ui.make_id("eq_pre"), "Pre", fx.state.pre, rgb(0x6F, 0x78, 0x86));
  ui::tooltip(ui, pre, "Show the spectrum going in");
  if (pre.clicked) fx.state.pre = !fx.state.pre;
  x += sw + 3;
  const ui::Response post = kit::toggle(ui, ImRect(x, top, x + sw, bottom), ui.make_id("eq_post"), "Post",
                                        fx.state.post, SUM_B);
  ui::tooltip(ui, post, "Show the spectrum coming out");
  if (post.clicked) fx.state.post = !fx.state.post;

  // From the right: output, scale, auto gain.
  const float gap = narrow ? 7 : 14;
  float right = g.Max.x;
  const float out_w = narrow ? 62 : 72;
  ImRect out(right - out_w, top, right, bottom);
  param::field_param(fx.host, ui, out, EQ_OUTPUT, "", kit::Fmt::Db);
  const ImRect out_cap = widgets::caps(ui.cx, p, ImVec2(right - out_w - 6, cy), {Align::End, Align::Centre}, "OUT", HINT);
  right = out_cap.Min.x - gap;
  const float scale_w = narrow ? 52 : 60;
  ImRect scale(right - scale_w, top, right, bottom);
  param::field_param(fx.host, ui, scale, EQ_SCALE, "", kit::Fmt::Percent);
  const ImRect scale_cap =
      widgets::caps(ui.cx, p, ImVec2(right - scale_w - 6, cy), {Align::End, Align::Centre}, "SCALE", HINT);
  right = scale_cap.Min.x - gap;
  const float auto_w = narrow ? 40 : 78;
  std::string label = "Auto";
  if (!narrow && fx.pv(EQ_AUTO_GAIN) > 0.5 && f.tap)
    label = "Auto " + kit::fixed(f.tap->meter(METER_AUTO_GAIN), 1, true);
  param::toggle_param(fx.host, ui, ImRect(right - auto_w, top, right, bottom), EQ_AUTO_GAIN, label,
                      rgb(0x58, 0xB9, 0x8A));
}

}  // namespace

theme::Rgba at_alpha(theme::Rgba c, int a) {
  a = std::clamp(a, 0, 255);
  const auto ch = [a](uint8_t v) { return static_cast<uint8_t>(std::lround(v * a / 255.0)); };
  return {ch(c.r), ch(c.g), ch(c.b), static_cast<uint8_t>(a)};
}

EqLayout eq_layout(const ImRect& r) {
  EqLayout l;
  l.narrow = r.GetWidth() < EQ_WIDE_FROM;
  l.pad = l.narrow ? 8 : 12;
  l.inspector_height = l.narrow ? 88 : 52;
  const float pad = l.pad, h = l.inspector_height;
  l.header = ImRect(r.Min.x + pad, r.Min.y + pad - 1, r.Max.x - pad, r.Min.y + pad + 21);
  l.graph = ImRect(r.Min.x + pad, r.Min.y + pad + 29, r.Max.x - pad, r.Max.y - pad - h - 8);
  l.inspector = ImRect(l.graph.Min.x, r.Max.y - pad - h, l.graph.Max.x, r.Max.y - pad);
  return l;
}

EqAxes eq_axes(const ImRect& graph, float range) {
  EqAxes a;
  a.graph = graph;
  a.range = range;
  a.half = std::max((graph.GetHeight() - 34) / 2, 1.0f);
  a.y0 = graph.Min.y + 14 + a.half;
  return a;
}

float EqAxes::band_x(double freq) const {
  return graph.Min.x +
         graph.GetWidth() * static_cast<float>(std::log(std::max(freq, 1.0) / EQ_LO) / std::log(EQ_HI / EQ_LO));
}

float EqAxes::gain_y(double gain) const {
  return y0 - static_cast<float>(std::clamp(gain, -static_cast<double>(range), static_cast<double>(range)) / range) *
                  half;
}

double EqAxes::freq_at(float x) const {
  return EQ_LO * std::pow(EQ_HI / EQ_LO, static_cast<double>((x - graph.Min.x) / graph.GetWidth()));
}

double EqAxes::gain_at(float y, double scale) const {
  return scale > 0.01 ? static_cast<double>(y0 - y) / half * range / scale : 0.0;
}

double handle_gain(const BandCfg& band, double scale) { return band.type.has_gain() ? band.gain * scale : 0.0; }

std::optional<size_t> nearest_handle(std::span<const BandCfg, EQ_BANDS> bands,
                                     std::span<const ImVec2, EQ_BANDS> handles, std::optional<size_t> selected,
                                     ImVec2 p) {
  std::optional<size_t> best;
  double best_d = 12;
  for (size_t b = 0; b < EQ_BANDS; ++b) {
    if (!bands[b].on) continue;
    double d = std::hypot(static_cast<double>(p.x - handles[b].x), static_cast<double>(p.y - handles[b].y));
    if (selected == b) d -= 2;
    if (d < best_d) best_d = d, best = b;
  }
  return best;
}

void eq_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, std::string_view target, const model::Plugin& snapshot,
              FxView& view) {
  take_reply(fx);
  check_identity(fx, snapshot);

  const EqLayout layout = eq_layout(rect);
  EqFrame f{fx, ui, snapshot, target, view.tap.get(), layout, eq_axes(layout.graph, fx.state.range)};
  for (size_t b = 0; b < EQ_BANDS; ++b) f.bands[b] = live_band(fx, b);
  f.scale = fx.pv(EQ_SCALE);
  const double solo = fx.pv(EQ_SOLO);
  const double rate = fx.project ? fx.project->sample_rate : 48000.0;
  f.sample_rate = rate >= 8000 ? rate : 8000;
  for (size_t b = 0; b < EQ_BANDS; ++b) {
    f.live_gain[b] = f.tap && fx.live ? f.tap->meter(b) : 0.0;
    if (!std::isfinite(f.live_gain[b])) f.live_gain[b] = 0;
    f.handles[b] = ImVec2(f.axes.band_x(f.bands[b].freq), f.axes.gain_y(handle_gain(f.bands[b], f.scale)));
  }
  if (fx.state.selected && !f.bands[*fx.state.selected].on && !fx.state.drag) fx.state.selected.reset();
  f.selected = fx.state.selected;

  ImDrawList* p = ui.painter;
  const ImRect& g = layout.graph;
  p->AddRectFilled(g.Min, g.Max, im(GRAPH_FILL), 4);
  p->PushClipRect(ImVec2(g.Min.x + 1, g.Min.y + 1), ImVec2(g.Max.x - 1, g.Max.y - 1), true);
  kit::grid(kit::FreqAxis{g.Min.x, g.Min.y, g.Max.x, g.Max.y, EQ_LO, EQ_HI}, ui);
  gain_grid(f);
  spectra(f, view);
  curves(f, view);
  p->PopClipRect();

  eq_interact(f);
  f.solo = static_cast<int>(kit::round_half_away(solo));

  p->PushClipRect(ImVec2(g.Min.x + 1, g.Min.y + 1), ImVec2(g.Max.x - 1, g.Max.y - 1), true);
  handles(f);
  info_box(f);
  if (std::none_of(f.bands.begin(), f.bands.end(), [](const BandCfg& c) { return c.on; })) {
    const float cx = g.GetCenter().x;
    widgets::text(ui.cx, p, ImVec2(cx, f.axes.y0 - 22), {Align::Centre, Align::Centre}, "Double-click to add a band",
                  12.5f, LABEL);
    widgets::text(ui.cx, p, ImVec2(cx, f.axes.y0 - 5), {Align::Centre, Align::Centre},
                  "cuts at the edges, shelves near them, bells in between", 10.5f, HINT);
  }
  p->PopClipRect();
  kit::well_frame(p, g);

  header(f);
  eq_inspector(f);
}

}  // namespace plenvor::panels::fx
