/*
 * Draws one frame of the reverb editor from the host's current parameter values. verb_panel splits
 * its rectangle with lay, gets the decay times and pre-delay either afresh or from the cached
 * picture, and hands build_verb to the cache for the static part. The level bar, shimmer, dot,
 * labels and knobs are drawn over that picture on each call. The algorithm value steers much of
 * the rest: 0 changes the main knob and greys three small ones. The header and the time axis use
 * the same numbers as the curves, so the text agrees with the picture.
 */
#include "fx/space/reverb_panel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/param_ref.h"
#include "dsp/space/reverb_display.h"
#include "dsp/space/reverb_params.h"
#include "fx/space/cache.h"
#include "fx/space/delay_panel.h"
#include "fx/space/mod_kit.h"
#include "json/value.h"
#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/meters.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::space {

namespace {

// Resolves the name at compile time, so drawing a frame costs no lookup by string.
consteval dsp::ParamRef reverb(std::string_view name) {
  return dsp::param_ref(dsp::space::REVERB_PARAMS, name);
}

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba ACCENT = rgb(0x9A, 0x7B, 0xD8);
constexpr theme::Rgba HIGHS = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba BAR_BACK = rgb(0x2A, 0x2E, 0x33);
constexpr theme::Rgba LABEL = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba READOUT = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba DUCKING = rgb(0xE0, 0x6A, 0x4A);

constexpr size_t RING_OUT = 1, METER_DUCK = 0, METER_PHASE = 1;

// Options in the order of the algorithm values 1, 2, 3, 4, 5, 0.
constexpr std::string_view ALGOS[] = {"Plate", "Hall", "Room", "Chamber", "Space", "Classic"};
// Indexed by the picked segment, so it must keep the length and order of ALGOS. Picking Classic,
// index 5, sends 0; verb_panel does the reverse when it turns value 2 into segment 1, Hall.
constexpr int ALGO_VALUE[] = {1, 2, 3, 4, 5, 0};

}  // namespace

// The selector's top is worked out here and again in verb_panel, so both must change together.
// With a picture from y 0 to 200 the selector starts at 26 and the plot runs from 56 to 184; at a
// height of 150 there is no header and the plot starts at 31. The 34 pixels on the right hold the
// level bar, the 16 below the time labels.
ImRect verb_plot(const ImRect& p) {
  const bool low = p.GetHeight() < 170;
  const float ty = low ? p.Min.y + 5 : p.Min.y + 26;
  return ImRect(p.Min.x + 10, ty + 20 + (low ? 6 : 10), p.Max.x - 34, p.Max.y - 16);
}

// The limit is strict: exactly 0.3 dB still shows the pre-delay. pre is in seconds, so 0.025 reads
// "pre-delay 25 ms".
std::string verb_readout(float duck_db, float pre) {
  if (duck_db > 0.3f) return "ducking -" + duck_db_text(duck_db) + " dB";
  return "pre-delay " + kit::fixed(pre * 1000.0, 0) + " ms";
}

void verb_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap) {
  ImDrawList* p = ui.painter;
  const TimeLayout l = lay(p, rect);
  const theme::Rgba accent = accent_of(snapshot, ACCENT);
  std::array<double, VERB_VALUES + 1> v{};
  for (size_t i = 0; i < VERB_VALUES; ++i) v[i] = fx.host.model(verb_params()[i]);
  // A NaN is replaced by 0 before rounding, since clamp would let it through to the integer cast.
  const int a = static_cast<int>(std::clamp(kit::round_half_away(std::isnan(v[ALGO]) ? 0 : v[ALGO]), 0.0, 5.0));
  const double bpm = frame_bpm(fx);
  // The tempo takes the extra last slot so that it enters the signature below; the pre-delay is
  // computed from it.
  v[VERB_VALUES] = bpm;
  const ImRect& pic = l.picture;
  const bool low = pic.GetHeight() < 170;

  kit::well(p, pic);
  p->PushClipRect(ImVec2(pic.Min.x - 1, pic.Min.y - 1), ImVec2(pic.Max.x + 1, pic.Max.y + 1), true);
  const float ty = low ? pic.Min.y + 5 : pic.Min.y + 26;
  const size_t selected = a == 0 ? 5 : static_cast<size_t>(a - 1);
  if (const auto pick = kit::segmented(ui, ImRect(pic.Min.x + 8, ty, pic.Max.x - 8, ty + 20),
                                       ui.make_id("verb_algo", snapshot.id), ALGOS, selected, accent))
    param::send_values(fx.host, {{reverb("algo"), static_cast<double>(ALGO_VALUE[*pick])}}, std::nullopt);

  const ImRect plot = verb_plot(pic);
  const uint64_t k = key(editor_of(&ui.cx), snapshot.id, 1);
  const uint64_t s = sig(v, pic, snapshot.dim ? 1 : 0, ImGui::GetIO().DisplayFramebufferScale.x);
  VerbNumbers n;
  dsp::ParamMap params;
  const auto was = stale(k, s);
  // Without an entry, or with an outdated one, the numbers are computed; otherwise they come from
  // the cached points. params is filled only in this branch and the build callback reads it, so
  // stale and cached must be given the same key and signature.
  if (!was || *was) {
    const auto shown = fx.shown_params(verb_params());
    params = dsp::ParamMap(shown.begin(), shown.end());
    const auto rate = static_cast<float>(fx.project ? fx.project->sample_rate : 48000.0);
    n.decay_low = dsp::space::rt60(params, rate, 250);
    n.decay_high = dsp::space::rt60(params, rate, 6000);
    n.pre = static_cast<float>(dsp::space::predelay_secs(params, bpm));
  } else {
    n = verb_numbers(find(k));
  }
  // The span leaves 15 % of the low decay free after the tail. A decay of 2 s after a 0.02 s
  // pre-delay needs 2.32 s, which nice_span raises to 2.5 s.
  const VerbGeometry g{plot, pic, nice_span(n.pre + 1.15f * n.decay_low)};
  const Cached& c =
      cached(p, k, s, [&](ImDrawList& d, std::vector<Item>&, std::vector<ImVec2>& pts) { build_verb(d, pts, g, n, params, accent); });

  const bool on = fx.live && tap;
  if (on) {
    const float lv = ring_db(*tap, RING_OUT);
    p->AddRectFilled(ImVec2(pic.Max.x - 26, plot.Min.y), ImVec2(pic.Max.x - 20, plot.Max.y), theme::to_im(BAR_BACK), 2);
    // Only the bar uses the clamped level; verb_live gets the raw one. At -15 dB the bar's top
    // lies a quarter of the way down the plot.
    const float lc = std::clamp(lv, -60.0f, 0.0f);
    p->AddRectFilled(ImVec2(pic.Max.x - 26, plot.Min.y + plot.GetHeight() * (-lc / 60)), ImVec2(pic.Max.x - 20, plot.Max.y),
                     theme::to_im(accent), 2);
    // Classic passes a depth of 0, which turns the shimmer off and leaves the dot.
    verb_live(p, c, g, a == 0 ? 0.0f : static_cast<float>(v[MOD_DEPTH]), tap->meter(METER_PHASE), lv);
  }

  const float step = time_step(g.span);
  for (int i = 0;; ++i) {
    const float t = static_cast<float>(i) * step;
    // The small margin drops a label that would land on the right edge; build_verb ends its grid
    // lines by the same test, so each label has a line.
    if (!(t < g.span - 0.001f)) break;
    widgets::num(ui.cx, p, ImVec2(plot.Min.x + plot.GetWidth() * std::clamp(t / g.span, 0.0f, 1.0f) + 3, pic.Max.y - 8),
                 {Align::Start, Align::Centre}, kit::fixed(t, step < 1 ? 1 : 0) + " s", 8.5f, LABEL);
  }
  const float duck = on ? tap->meter(METER_DUCK) : 0.0f;
  const bool ducking = duck > 0.3f;
  if (!low) {
    widgets::num(ui.cx, p, ImVec2(plot.Max.x - 2, plot.Min.y + plot.GetHeight() / 3 - 6.5f), {Align::End, Align::Centre},
                 "-20", 8.5f, LABEL);
    widgets::num(ui.cx, p, ImVec2(plot.Max.x - 2, plot.Min.y + plot.GetHeight() * 2 / 3 - 6.5f),
                 {Align::End, Align::Centre}, "-40", 8.5f, LABEL);
    const HeadChip chips[] = {{"LOWS " + secs(n.decay_low), accent}, {"HIGHS " + secs(n.decay_high), HIGHS}};
    head(ui.cx, p, pic, "DECAY", chips, verb_readout(duck, n.pre), ducking ? DUCKING : READOUT);
  } else {
    const ImRect hi = widgets::num(ui.cx, p, ImVec2(plot.Max.x - 4, plot.Min.y + 6), {Align::End, Align::Centre},
                                   "highs " + secs(n.decay_high), 9, HIGHS);
    widgets::num(ui.cx, p, ImVec2(hi.Min.x - 10, plot.Min.y + 6), {Align::End, Align::Centre}, "lows " + secs(n.decay_low),
                 9, accent);
  }
  // The clip must be popped before the frame and knobs are drawn, as the knobs lie outside the
  // picture.
  p->PopClipRect();
  kit::well_frame(p, pic);

  const ImRect& r = l.row;
  const float side = std::min((l.wide ? 0.34f : 0.4f) * r.GetWidth(), 300.0f);
  // The three knobs share what the picker leaves, but never spread wider than the knob plus 90
  // pixels. In a wide row of 776 pixels the picker takes 264 and the pitch is capped at 144.
  const float pitch = std::min((r.GetWidth() - side - 20) / 3, l.knob + 90);
  const float cy = r.Min.y + l.knob / 2 + 6;
  const auto at = [&](float f) { return ImVec2(r.Min.x + 10 + pitch * f, cy); };
  // Classic sets its decay through size, so size then appears both here and among the small knobs.
  if (a == 0)
    sknob(fx.host, ui, snapshot, at(0.5f), l.knob, {reverb("size"), "DECAY (SIZE)", Taper::Linear, pct},
          accent, true);
  else
    sknob(fx.host, ui, snapshot, at(0.5f), l.knob, {reverb("decay_s"), "DECAY", Taper::Log, secs}, accent,
          true);
  if (v[PREDELAY_SYNC] > 0)
    note_knob(fx.host, ui, snapshot, at(1.5f), l.knob, reverb("predelay_sync"), "PRE-DELAY",
              note_values(PREDELAY_NOTES, 1), accent);
  else
    sknob(fx.host, ui, snapshot, at(1.5f), l.knob, {reverb("predelay_ms"), "PRE-DELAY", Taper::Square, ms},
          accent, true);
  sknob(fx.host, ui, snapshot, at(2.5f), l.knob, {reverb("mix"), "MIX", Taper::Linear, pct}, accent, true);
  const float xk = r.Min.x + 10 + 3 * pitch;
  widgets::caps(ui.cx, p, ImVec2(xk + 11, r.Min.y + 7), {Align::Start, Align::Centre}, "PRE-DELAY SYNC", LABEL);
  // The last argument is the pre-delay now in effect, turned from seconds to milliseconds and held
  // within 0 to 500; 0.125 s gives 125.
  sync_select(1, fx.host, ui, ImRect(xk + 10, r.Min.y + 16, r.Max.x - 10, r.Max.y - 8), snapshot,
              reverb("predelay_sync"), PREDELAY_NOTES, accent,
              dsp::RefValue{reverb("predelay_ms"), std::clamp(n.pre * 1000.0, 0.0, 500.0)});

  const ImRect& sr = l.small;
  const bool shorter = sr.GetWidth() / 9 < 78;
  // Greyed knobs change only in colour: they are still passed to sknob with their parameter.
  const bool classic = a == 0;
  const struct {
    ModKnob knob;
    std::string_view short_caption;
    bool grey;
  } small[] = {
      {{reverb("size"), "SIZE", Taper::Linear, pct}, "SIZE", false},
      {{reverb("damping"), "DAMPING", Taper::Linear, pct}, "DAMP", false},
      {{reverb("low_cut"), "LOW CUT", Taper::Log, hz}, "LO CUT", false},
      {{reverb("high_cut"), "HIGH CUT", Taper::Log, hz}, "HI CUT", false},
      {{reverb("mod_depth"), "MOVEMENT", Taper::Linear, pct}, "MOVE", classic},
      {{reverb("mod_rate"), "SPEED", Taper::Log, mod_rate_text}, "SPEED", classic},
      {{reverb("early"), "EARLY", Taper::Linear, early_text}, "EARLY", classic},
      {{reverb("width"), "WIDTH", Taper::Linear, verb_width_text}, "WIDTH", false},
      {{reverb("duck"), "DUCK", Taper::Linear, pct}, "DUCK", false},
  };
  const float sp = std::min(sr.GetWidth() / 9, l.small_knob + 70);
  for (size_t i = 0; i < 9; ++i) {
    ModKnob knob = small[i].knob;
    if (shorter) knob.caption = small[i].short_caption;
    // Half steps around the middle keep the row centred: the fifth knob, i = 4, lands exactly on
    // the centre.
    sknob(fx.host, ui, snapshot,
          ImVec2(sr.GetCenter().x - 4.5f * sp + sp * (static_cast<float>(i) + 0.5f), sr.Min.y + l.small_knob / 2 + 6),
          l.small_knob, knob, small[i].grey ? LABEL : accent, false);
  }
}

}  // namespace plenvor::panels::fx::space
