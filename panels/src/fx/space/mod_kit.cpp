/*
 * Builds the controls and the LFO picture that the modulation panels share. A knob reads its value
 * from the host, maps the drag to a new one, sends it and draws the result in the same frame.
 * mod_controls joins the sync picker to a rate knob that edits either the free rate or the note
 * length, depending on whether the sync is above zero. lfo_display separates the curves, which go
 * through the cache, from labels and playhead, which are painted on every call.
 */
#include "fx/space/mod_kit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "dsp/modfx/clock.h"
#include "fx/space/cache.h"
#include "fx/space/shapes.h"
#include "json/value.h"
#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/knob.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "param/drag_maps.h"
#include "theme/palette.h"
#include "ui/response.h"
#include "widgets/drag.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::space {

namespace {

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba GREY = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba DEEP = rgb(0x0D, 0x0E, 0x10);
constexpr theme::Rgba GRID = rgb(0x1A, 0x1C, 0x20);
constexpr theme::Rgba CYCLE = rgb(0x25, 0x28, 0x2D);
constexpr theme::Rgba RIGHT = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);
constexpr std::string_view NOTE_HINT = "Drag up/down to step through the note values";
constexpr std::string_view FORMS[] = {"Straight", "Dotted", "Triplet"};
// Runs parallel to FORMS; the form found by split_note indexes both. On a one-beat note, dotted is
// 1.5 beats and triplet 2/3.
constexpr double FORM_FACTOR[] = {1.0, 1.5, 2.0 / 3.0};

const widgets::Anchor CENTRED{Align::Centre, Align::Centre};

// Slow rates get a second decimal: 0.25 reads "0.25 Hz", 5 reads "5.0 Hz".
std::string rate_text(double hz) { return kit::fixed(hz, hz < 1 ? 2 : 1) + " Hz"; }

// Caption and value text under a knob.
void knob_texts(ui::Ui& ui, ImVec2 c, float d, std::string_view caption, const std::string& value, bool big,
                bool hot, theme::Rgba accent) {
  const float half = d / 2;
  widgets::caps(ui.cx, ui.painter, ImVec2(c.x, c.y + half + (big ? 10 : 9)), CENTRED, caption,
                big || hot ? theme::palette::TEXT : theme::palette::TEXT_DIM);
  const theme::Rgba colour = hot ? WHITE : big ? light55(accent) : theme::palette::TEXT;
  widgets::num(ui.cx, ui.painter, ImVec2(c.x, c.y + half + (big ? 24 : 21)), CENTRED, value, big ? 11 : 9.5f,
               colour);
}

}  // namespace

// The drag works on the knob's position along its taper rather than on the value, so equal
// movement turns the knob equally far anywhere in the range. The ID is made from plugin and
// parameter, so one parameter should have only one such knob per plugin.
void sknob(host::PanelHost& host, ui::Ui& ui, const model::Plugin& snapshot, ImVec2 c, float d, const ModKnob& k,
           theme::Rgba accent, bool big) {
  const dsp::ParamSpec* spec = &k.param.spec();
  const float half = d / 2;
  const ui::Response r = ui::interact(ui, ImRect(c.x - half, c.y - half, c.x + half, c.y + half),
                                      ui.make_id("sknob", snapshot.id, k.param.name()), ui::CLICK_AND_DRAG);
  // Read before drag_param can send anything, so the double-click reset gets the value from before
  // this frame's drag.
  const double start = host.model(k.param);
  const double travel = big ? BIG_TRAVEL : SMALL_TRAVEL;
  const dsp::ParamSpec s = *spec;
  const Taper taper = k.taper;
  // Screen y grows downward, hence the minus: 19 points up on a small knob add 19 / 190 = 0.1 of
  // the range.
  const widgets::Mapping map = param::offset_mapping(
      [s, taper, travel](double v, double, double dy) { return denorm(s, taper, norm(s, taper, v) - dy / travel); },
      0.2);
  const double shown = param::drag_param(host, ui, r, k.param, map);

  param::reset_on_double_click(host, ui, r, k.param, start);

  const bool hot = r.hovered || r.dragged;
  // A range that crosses zero fills from the position of zero, any other range from its lower end.
  const float origin = spec->min < 0 && spec->max > 0 ? static_cast<float>(norm(s, taper, 0.0)) : 0.0f;
  kit::knob_draw(ui.painter, accent, hot, c, d, static_cast<float>(norm(s, taper, shown)), origin);
  knob_texts(ui, c, d, k.caption, k.text ? k.text(shown) : kit::fixed(shown, 2), big, hot, accent);
  ui::tooltip(ui, r, std::string(spec->help) + "\n" + std::string(param::KNOB_HINT));
}

// The drag counts steps in the list, not beats, so every note is the same distance from the next
// whatever their lengths.
void note_knob(host::PanelHost& host, ui::Ui& ui, const model::Plugin& snapshot, ImVec2 c, float d,
               dsp::ParamRef param, std::string_view caption, std::span<const double> values,
               theme::Rgba accent) {
  const dsp::ParamSpec* spec = &param.spec();
  // An empty list has no nearest entry to read, and the clamp below would get an upper bound of
  // -1.
  if (values.empty()) return;
  const float half = d / 2;
  const ui::Response r = ui::interact(ui, ImRect(c.x - half, c.y - half, c.x + half, c.y + half),
                                      ui.make_id("nknob", snapshot.id, param.name()), ui::DRAG);
  // A tie keeps the earlier entry because the comparison is strict: between 1 and 1.5, 1.25 picks
  // 1.
  const auto nearest = [&](double v) {
    size_t best = 0;
    for (size_t i = 1; i < values.size(); ++i)
      if (std::fabs(values[i] - v) < std::fabs(values[best] - v)) best = i;
    return best;
  };
  const double lo = spec->min, hi = spec->max;
  const auto n = static_cast<double>(values.size());
  // The lengths are sent as they are: a triplet stays 2/3 of its note, not a rounded decimal.
  const widgets::Mapping map = param::offset_mapping(
      [&](double start, double, double dy) {
        // From index 4, 40 points up give 4 + 2.5 = 6.5, which rounds to 7. The clamp must come
        // before the cast, since a negative index cannot be held by size_t.
        const double i = std::clamp(kit::round_half_away(static_cast<double>(nearest(start)) - dy / 16), 0.0, n - 1);
        return std::clamp(values[static_cast<size_t>(i)], lo, hi);
      },
      16.0 / 60.0);
  const double v = host.model(param);
  ui.cx.note_param_control(r.rect);
  // begin, send and end keep this order, so a value sent in the frame where the drag starts or
  // stops still falls between the two.
  if (r.drag_started) host.begin(param);
  const widgets::Dragged dr = widgets::drag_state(ui, r, v, map);
  if (const auto out = dr.send()) host.send(param, out->first, out->second);
  if (r.drag_stopped) host.end(param);
  // During a drag the knob shows what the host holds after the send, otherwise what the drag state
  // reports.
  const double shown = dr.dragging ? host.model(param) : dr.shown;

  const bool hot = r.hovered || r.dragged;
  // The position follows the index, so the steps are evenly spaced; the divisor of at least 1
  // covers a list with a single note.
  const float t = static_cast<float>(nearest(shown)) / static_cast<float>(std::max<size_t>(values.size() - 1, 1));
  kit::knob_draw(ui.painter, accent, hot, c, d, t, 0);
  widgets::caps(ui.cx, ui.painter, ImVec2(c.x, c.y + half + 10), CENTRED, caption, theme::palette::TEXT);
  widgets::num(ui.cx, ui.painter, ImVec2(c.x, c.y + half + 24), CENTRED, dsp::modfx::note_name(shown), 11,
               hot ? WHITE : light55(accent));
  ui::tooltip(ui, r, std::string(spec->help) + "\n" + std::string(NOTE_HINT));
}

// A sync value is a note length times a form factor. split_note takes the current value apart to
// mark one segment in each row, and a pick in one row is combined with the part marked in the
// other.
void sync_select(double max, host::PanelHost& host, ui::Ui& ui, const ImRect& s,
                 const model::Plugin& snapshot, dsp::ParamRef param, NoteList notes, theme::Rgba accent,
                 std::optional<dsp::RefValue> fallback) {
  const std::string_view name = param.name();
  const double v = host.model(param);
  const float h = std::min((s.GetHeight() - 6) / 2, 20.0f);
  const ImRect note_row(s.Min.x, s.Min.y, s.Max.x, s.Min.y + h);
  const ImRect form_row(s.Min.x, s.Min.y + h + 5, s.Max.x, s.Min.y + 2 * h + 5);
  // Stands for no marked segment. A sync that split_note cannot take apart leaves both rows
  // unmarked.
  constexpr size_t NONE = std::numeric_limits<size_t>::max();
  size_t note = NONE, form = NONE;
  const bool free = v <= 0;
  if (free) {
    // Relies on the free entry being the first in the list.
    note = 0;
  } else if (const auto split = split_note(notes, v)) {
    note = split->first;
    form = static_cast<size_t>(split->second);
  }
  std::vector<std::string_view> labels;
  for (const auto& entry : notes) labels.push_back(entry.second);
  if (const auto pick = kit::segmented(ui, note_row, ui.make_id("sync_n", snapshot.id, name), labels, note, accent)) {
    const double b = notes[*pick].first;
    std::vector<dsp::RefValue> out;
    if (b <= 0) {
      out.push_back({param, 0.0});
      // Sent together with the zero sync, so the free rate takes over at the value given by the
      // caller.
      if (fallback) out.push_back(*fallback);
    } else {
      // A new note keeps the current form: dotted with 2 beats picked gives 3. If that passes the
      // maximum, the straight length is used: 16 dotted would be 24, so 16 is sent.
      double w = b * (form == NONE ? 1.0 : FORM_FACTOR[form]);
      if (w > max) w = b;
      out.push_back({param, w});
    }
    param::send_values(host, std::move(out), std::nullopt);
  }
  const auto pick = kit::segmented(ui, form_row, ui.make_id("sync_m", snapshot.id, name), FORMS,
                                   free ? NONE : form, free ? GREY : accent);
  // While free, or with an unknown note, there is no length to multiply, so the pick does nothing.
  if (pick && !free && note != NONE) {
    const double w = notes[note].first * FORM_FACTOR[*pick];
    // A form that would exceed the maximum is ignored here, unlike in the note row.
    if (w <= max) param::send_values(host, {{param, w}}, std::nullopt);
  }
}

float axis_y(const Axis& a, const ImRect& plot, float v) {
  // The logarithmic scale gives equal ratios equal heights: 1000 on 50 to 16000 sits at ln 20 / ln
  // 320 = 0.52. The tiny lower bound keeps zero and negative values out of the logarithm.
  float u = a.log ? std::log(std::max(v, 0.000001f) / a.min) / std::log(a.max / a.min) : (v - a.min) / (a.max - a.min);
  // Written as a negation so that not-a-number also lands on the lower edge.
  if (!(u >= 0)) u = 0;
  u = std::min(u, 1.0f);
  return plot.Max.y - plot.GetHeight() * u;
}

// The curve function serves twice: sampled over phases 0 to 2 for the lines, and at the current
// phase for the playhead's dots, which therefore sit on the lines.
ImRect lfo_display(bool live, ui::Ui& ui, const ImRect& r, const model::Plugin& snapshot, const dsp::FxTap* tap,
                   theme::Rgba accent, uint8_t slot, const Axis& axis, std::span<const double> values,
                   const Curve& curve) {
  ImDrawList* p = ui.painter;
  p->AddRectFilled(r.Min, r.Max, theme::to_im(DEEP), 4);
  const ImRect plot(r.Min.x + 48, r.Min.y + 32, r.Max.x - 12, r.Max.y - 12);
  const auto y_of = [&](float v) { return axis_y(axis, plot, v); };
  const uint64_t k = key(editor_of(&ui.cx), snapshot.id, slot);
  // The signature covers the values, the rectangle, the dimming and the pixel scale. A curve or
  // axis that depends on anything else would change without changing it.
  const uint64_t s = sig(values, r, snapshot.dim ? 1 : 0, ImGui::GetIO().DisplayFramebufferScale.x);
  cached(p, k, s, [&](ImDrawList& d, std::vector<Item>&, std::vector<ImVec2>& points) {
    for (const float g : axis.grid) {
      const float y = px(y_of(g));
      kit::line(&d, ImVec2(r.Min.x + 1, y), ImVec2(r.Max.x - 1, y), theme::to_im(GRID));
    }
    for (int i = 0; i < 3; ++i) {
      const float x = px(plot.Min.x + plot.GetWidth() * static_cast<float>(i) / 2);
      kit::line(&d, ImVec2(x, plot.Min.y - 6), ImVec2(x, plot.Max.y), theme::to_im(i == 1 ? CYCLE : GRID));
    }
    // One segment for every two points of width; the minimum of 8 keeps n positive in a very
    // narrow plot.
    const int n = static_cast<int>(std::max(plot.GetWidth() / 2, 8.0f));
    std::vector<ImVec2> curves[2];
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i <= n; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        curves[c].emplace_back(plot.Min.x + plot.GetWidth() * f, y_of(curve(2 * f, c)));
      }
    // The right channel is stroked first, so the left one's fill and line lie over it.
    kit::stroke(&d, curves[1].data(), static_cast<int>(curves[1].size()), theme::to_im(at_alpha(RIGHT, 229)), 0, 1.5f);
    const theme::Rgba top = at_alpha(accent, 40), bottom = at_alpha(accent, 5);
    for (size_t i = 0; i + 1 < curves[0].size(); ++i) {
      const ImVec2 a = curves[0][i], b = curves[0][i + 1];
      quad(d, a, b, ImVec2(b.x, plot.Max.y), ImVec2(a.x, plot.Max.y), top, top, bottom, bottom);
    }
    kit::stroke(&d, curves[0].data(), static_cast<int>(curves[0].size()), theme::to_im(accent), 0, 2);
    points = curves[0];
  });

  p->PushClipRect(ImVec2(r.Min.x + 1, r.Min.y + 1), ImVec2(r.Max.x - 1, r.Max.y - 1), true);
  std::optional<float> last;
  for (const float g : axis.grid) {
    const float y = y_of(g);
    // Labels closer than 13 points to the last one drawn are left out. At heights 100, 90 and 80
    // the middle one goes, because a skipped label does not move the reference.
    if (last && std::fabs(y - *last) < 13) continue;
    widgets::num(ui.cx, p, ImVec2(r.Min.x + 6, y - 6.5f), {Align::Start, Align::Centre}, axis.label ? axis.label(g) : "",
                 8.5f, GREY);
    last = y;
  }
  if (live && tap) {
    const float phi = tap->meter(0) - std::floor(tap->meter(0));
    // The phase covers one cycle and the plot two, so the playhead stays in the left half: phase
    // 0.5 is a quarter of the way across.
    const float x = plot.Min.x + 0.5f * (std::isfinite(phi) ? phi : 0) * plot.GetWidth();
    for (const int c : {1, 0}) {
      p->AddLine(ImVec2(x, plot.Min.y - 6), ImVec2(x, plot.Max.y), theme::to_im(at_alpha(WHITE, 30)), 1);
      const ImVec2 dot(x, y_of(curve(phi, c)));
      p->AddCircleFilled(dot, 5, theme::to_im(DEEP));
      p->AddCircle(dot, 5, theme::to_im(c == 1 ? RIGHT : accent), 0, 2);
    }
  }
  p->PopClipRect();
  return plot;
}

double effective_rate(double sync, double bpm, double free_hz, double max) {
  // Beats per second divided by beats per cycle: 120 BPM with a sync of 4 gives 0.5 Hz.
  const double r = sync > 0 ? (bpm / 60) / sync : free_hz;
  // The upper bound is raised to at least 0.02 because std::clamp needs its bounds in order.
  return std::clamp(r, 0.02, std::max(max, 0.02));
}

float ring_db(const dsp::FxTap& tap, size_t ring) {
  if (tap.rings().size() <= ring || tap.ring(ring).written() == 0) return -140;
  std::array<float, 4> v{};
  tap.ring(ring).latest(v);
  const uint64_t n = std::min<uint64_t>(tap.ring(ring).written(), 4);
  float top = 0;
  // With fewer than four values written, only the last n places count; after two writes these are
  // v[2] and v[3].
  for (size_t i = 4 - n; i < 4; ++i) top = std::max(top, v[i]);
  // The floor of 1e-7 is -140 dB, the same answer as for an empty ring.
  return 20 * std::log10(std::max(top, 1e-7f));
}

double frame_bpm(const Fx& fx) {
  // Without a project the tempo is 120.
  const double bpm = fx.project ? fx.project->tempo_map().bpm_at_sec(fx.time) : 120.0;
  return std::isnan(bpm) ? 20.0 : std::max(bpm, 20.0);
}

// The first row holds the picker and, to its right, the rate knob followed by the knobs in first;
// the small row starts its knobs at the fraction f and leaves the space before it to the caller.
ImRect mod_controls(const Fx& fx, ui::Ui& ui, const TimeLayout& l, const model::Plugin& snapshot,
                    theme::Rgba accent, NoteList notes, RateParams r, std::span<const ModKnob> first,
                    std::span<const ModKnob> second, float f) {
  const ImRect& row = l.row;
  const ImRect& small = l.small;
  const double s = fx.host.model(r.sync);
  // The rate heard now, handed to the picker as its fallback, so that choosing the free entry
  // keeps the speed.
  const double rate = effective_rate(s, frame_bpm(fx), fx.host.model(r.rate_hz), r.rate_hz.spec().max);

  const float w = std::min(row.GetWidth() * (l.wide ? 0.36f : 0.44f), 330.0f);
  widgets::caps(ui.cx, ui.painter, ImVec2(row.Min.x + 11, row.Min.y + 7), {Align::Start, Align::Centre}, "TEMPO SYNC",
                GREY);
  sync_select(16, fx.host, ui, ImRect(row.Min.x + 10, row.Min.y + 16, row.Min.x + 10 + w, row.Max.y - 8),
              snapshot, r.sync, notes, accent, dsp::RefValue{r.rate_hz, rate});

  const float x0 = row.Min.x + w + 20, a = row.Max.x - x0;
  const auto k = static_cast<float>(first.size());
  // One slot more than first has knobs, for the rate. The cap keeps the knobs together in a wide
  // row: with 600 points, 2 knobs and a size of 60, slots are 150 and the group starts 75 in.
  const float slot = std::min(a / (k + 1), l.knob + 90);
  const float y = row.Min.y + l.knob / 2 + 6;
  const auto centre = [&](size_t j) {
    return ImVec2(x0 + (a - slot * (k + 1)) / 2 + slot * (static_cast<float>(j) + 0.5f), y);
  };
  // The limit of 16 beats for the stepping knob matches the one passed to the picker.
  if (s <= 0)
    sknob(fx.host, ui, snapshot, centre(0), l.knob, {r.rate_hz, "RATE", Taper::Log, rate_text}, accent, true);
  else
    note_knob(fx.host, ui, snapshot, centre(0), l.knob, r.sync, "RATE", note_values(notes, 16), accent);
  for (size_t j = 0; j < first.size(); ++j) sknob(fx.host, ui, snapshot, centre(j + 1), l.knob, first[j], accent, true);

  const float xs = small.Min.x + f * small.GetWidth();
  const auto m = static_cast<float>(second.size());
  // The divisor of at least 1 covers an empty second row.
  const float slot2 = std::min((small.Max.x - xs) / std::max(m, 1.0f), l.small_knob + 70);
  const float y2 = small.Min.y + l.small_knob / 2 + 6;
  for (size_t j = 0; j < second.size(); ++j) {
    const ImVec2 c((small.Max.x + xs) / 2 - slot2 * m / 2 + slot2 * (static_cast<float>(j) + 0.5f), y2);
    sknob(fx.host, ui, snapshot, c, l.small_knob, second[j], accent, false);
  }
  // With f = 0 the right edge falls left of the left edge, so the result is usable only when the
  // fraction leaves more than 16 points.
  return ImRect(small.Min.x + 10, small.Min.y + 6, xs - 6, small.Max.y - 6);
}

}  // namespace plenvor::panels::fx::space
