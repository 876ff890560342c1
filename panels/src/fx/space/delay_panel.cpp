/*
 * Draws the echo editor and sends its edits. Each frame echo_panel reads all the parameters into
 * one array, derives an EchoFrame from them and the tempo, and uses both for the controls, texts
 * and picture. The repeats come from the picture cache, while ducking, level meters and labels are
 * drawn afresh on top. The knob rows follow below the picture.
 */
#include "fx/space/delay_panel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/modfx/clock.h"
#include "dsp/param_ref.h"
#include "dsp/space/echo_params.h"
#include "fx/space/cache.h"
#include "fx/space/mod_kit.h"
#include "fx/space/time_kit.h"
#include "json/value.h"
#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/meters.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::space {

namespace {

consteval dsp::ParamRef echo(std::string_view name) { return dsp::param_ref(dsp::space::ECHO_PARAMS, name); }

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba ACCENT = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba BAR_BACK = rgb(0x2A, 0x2E, 0x33);
constexpr theme::Rgba INPUT = rgb(0x6F, 0x78, 0x86);
constexpr theme::Rgba LABEL = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba SIDE = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba DUCKING = rgb(0xE0, 0x6A, 0x4A);

// Rings and meters are numbered separately, which is why two of these are 1.
constexpr size_t RING_IN = 0, RING_OUT = 1, METER_DUCK = 1;

// The position is the value sent as the style, so the order is fixed, and STYLES_SHORT must match
// it.
constexpr std::string_view STYLES[] = {"Digital", "Tape", "Analog", "Space echo", "Ping-pong"};
constexpr std::string_view STYLES_SHORT[] = {"Digital", "Tape", "Analog", "Space", "Ping-pong"};
constexpr std::string_view HEAD_OPTIONS[] = {"1", "2", "3", "1+2", "2+3", "1+3", "1+2+3"};

}  // namespace

// Small amounts keep a decimal: 0.4 stays "0.4", while 3.2 shows as "3".
std::string duck_db_text(double db) { return kit::fixed(db, db < 1 ? 1 : 0); }

// The delay is in seconds. Without sync, a delay of 0.375 with a beat of 0.5 reads 375 ms,
// followed by the note name for 0.75 beats.
std::string echo_time_text(double sync, const EchoFrame& e) {
  if (sync > 0) return dsp::modfx::note_name(sync) + " \xC2\xB7 " + kit::fixed(e.delay * 1000, 0) + " ms";
  return kit::fixed(e.delay * 1000, 0) + " ms \xC2\xB7 \xE2\x89\x88 " + dsp::modfx::note_name(e.delay / e.beat);
}

std::string echo_readout(double duck_db, const EchoFrame& e) {
  if (duck_db > 0.2) return "ducking -" + duck_db_text(duck_db) + " dB";
  return kit::fixed(e.bpm, 0) + " BPM \xC2\xB7 -60 dB after " + kit::fixed(e.decay, 1) + " s";
}

// The plot starts below the 20-point style row, whose top echo_panel computes again with the same
// numbers; keep the two in step. A picture 200 high at y = 0 has its style row at 26 and its plot
// at 54..184, so mid is 119 and half is 65. The 30 points at the right leave room for the meters.
EchoGeometry echo_geometry(const ImRect& p) {
  const bool low = p.GetHeight() < 170;
  const float ty = low ? p.Min.y + 5 : p.Min.y + 26;
  EchoGeometry g;
  g.frame = p;
  g.plot = ImRect(p.Min.x + 26, ty + 20 + (low ? 5 : 8), p.Max.x - 30, p.Max.y - 16);
  g.mid = g.plot.GetCenter().y;
  g.half = g.plot.GetHeight() / 2;
  return g;
}

void echo_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap) {
  ImDrawList* p = ui.painter;
  const TimeLayout l = lay(p, rect);
  const theme::Rgba accent = accent_of(snapshot, ACCENT);
  std::array<double, ECHO_VALUES> v{};
  // Positions follow echo_params(), and PING_PONG, HEADS and SYNC index into this order.
  for (size_t i = 0; i < ECHO_VALUES; ++i) v[i] = fx.host.model(echo_params()[i]);
  const EchoFrame e = echo_frame(v, frame_bpm(fx));
  const ImRect& pic = l.picture;
  const bool low = pic.GetHeight() < 170;

  kit::well(p, pic);
  p->PushClipRect(ImVec2(pic.Min.x - 1, pic.Min.y - 1), ImVec2(pic.Max.x + 1, pic.Max.y + 1), true);
  const float ty = low ? pic.Min.y + 5 : pic.Min.y + 26;
  // Width reserved for the control beside the styles: a bounce switch for styles 1 and 2, the head
  // choice for style 3, nothing otherwise. In a picture 600 wide, the head choice takes 0.34 * 584
  // = 198.56, which leaves 377.44 for the styles and so selects the short names.
  const float sw = e.style == 1 || e.style == 2 ? 84
                   : e.style == 3               ? std::min(0.34f * (pic.GetWidth() - 16), 230.0f)
                                                : 0;
  const float xe = pic.Max.x - 8 - sw - (sw > 0 ? 8 : 0);
  const bool narrow = xe - pic.Min.x - 8 < 380;
  // Style 0 with ping_pong on is shown as the fifth option.
  const size_t selected = e.style == 0 && v[PING_PONG] > 0.5 ? 4 : static_cast<size_t>(e.style);
  // A pick also clears ping_pong; if it stayed on, choosing "Digital" would still show as
  // "Ping-pong".
  if (const auto pick = kit::segmented(ui, ImRect(pic.Min.x + 8, ty, xe, ty + 20), ui.make_id("echo_style", snapshot.id),
                                       narrow ? STYLES_SHORT : STYLES, selected, accent))
    param::send_values(fx.host, {{echo("style"), static_cast<double>(*pick)}, {echo("ping_pong"), 0.0}},
                       std::nullopt);
  const ImRect side(xe + 8, ty, pic.Max.x - 8, ty + 20);
  if (e.style == 3) {
    // Clamped before the cast, so the index stays within the seven options.
    const auto heads = static_cast<size_t>(std::clamp(kit::round_half_away(v[HEADS]), 0.0, 6.0));
    if (const auto pick = kit::segmented(ui, side, ui.make_id("echo_heads", snapshot.id), HEAD_OPTIONS, heads, accent))
      param::send_values(fx.host, {{echo("heads"), static_cast<double>(*pick)}}, std::nullopt);
  } else if (sw > 0) {
    param::toggle_param(fx.host, ui, side, echo("ping_pong"), "Bounce L/R", accent);
  }

  const EchoGeometry g = echo_geometry(pic);
  const ImRect& plot = g.plot;
  const uint64_t k = key(editor_of(&ui.cx), snapshot.id, 0);
  // The tempo joins the signature because it can change the picture while every parameter stays
  // the same. Any new input to the drawing must be added here too, or the old mesh would stay on
  // screen.
  std::array<double, ECHO_VALUES + 1> sv{};
  std::copy(v.begin(), v.end(), sv.begin());
  sv[ECHO_VALUES] = e.bpm;
  const uint64_t s = sig(sv, pic, snapshot.dim ? 1 : 0, ImGui::GetIO().DisplayFramebufferScale.x);
  // The builder runs inside this call or not at all, so capturing locals by reference is sound.
  const Cached& c = cached(p, k, s, [&](ImDrawList& d, std::vector<Item>& items, std::vector<ImVec2>&) {
    const auto shown = fx.shown_params(echo_params());
    build_echo(d, items, g, e, v, dsp::ParamMap(shown.begin(), shown.end()), accent);
  });

  const float duck = fx.live && tap ? tap->meter(METER_DUCK) : 0.0f;
  const bool ducking = duck > 0.2f;
  if (ducking) echo_duck(p, c, g, duck);
  if (fx.live && tap) {
    const float xs[2][2] = {{pic.Max.x - 24, pic.Max.x - 18}, {pic.Max.x - 15, pic.Max.x - 9}};
    for (size_t i = 0; i < 2; ++i) {
      p->AddRectFilled(ImVec2(xs[i][0], plot.Min.y), ImVec2(xs[i][1], plot.Max.y), theme::to_im(BAR_BACK), 2);
      const float lv = ring_db(*tap, i == 0 ? RING_IN : RING_OUT);
      // Maps -60..0 dB onto the plot's height: -15 dB fills three quarters, and levels outside the
      // range are clamped.
      const float top = plot.Max.y - plot.GetHeight() * std::clamp(lv / 60 + 1, 0.0f, 1.0f);
      p->AddRectFilled(ImVec2(xs[i][0], top), ImVec2(xs[i][1], plot.Max.y), theme::to_im(i == 0 ? INPUT : accent), 2);
    }
  }

  const int beats = 4 * e.bars;
  // Above 4 bars just the bar starts are labelled: 2 bars give eight labels with the beats
  // between, and 8 bars give "bar 1" to "bar 8".
  const int every = e.bars > 4 ? 4 : 1;
  for (int i = 0; i < beats; i += every) {
    const std::string label = i % 4 == 0 ? "bar " + std::to_string(i / 4 + 1) : std::to_string(i % 4 + 1);
    widgets::num(ui.cx, p, ImVec2(plot.Min.x + plot.GetWidth() * static_cast<float>(i * e.beat / e.span) + 3, pic.Max.y - 8),
                 {Align::Start, Align::Centre}, label, 8.5f, LABEL);
  }
  widgets::caps(ui.cx, p, ImVec2(pic.Min.x + 8, g.mid - g.half + 6), {Align::Start, Align::Centre}, "L", SIDE);
  widgets::caps(ui.cx, p, ImVec2(pic.Min.x + 8, g.mid + g.half - 6), {Align::Start, Align::Centre}, "R", SIDE);

  const std::string readout = echo_readout(duck, e);
  if (!low) {
    const HeadChip chips[] = {{echo_time_text(v[SYNC], e), accent}};
    head(ui.cx, p, pic, "REPEATS", chips, readout, ducking ? DUCKING : SIDE);
  } else if (ducking) {
    // A low picture has no heading, so the readout appears here just while ducking.
    widgets::num(ui.cx, p, ImVec2(plot.Max.x - 4, plot.Min.y + 6), {Align::End, Align::Centre}, readout, 9, DUCKING);
  }
  p->PopClipRect();
  kit::well_frame(p, pic);

  // The knob row: sync picker, then time, feedback and mix.
  const ImRect& r = l.row;
  widgets::caps(ui.cx, p, ImVec2(r.Min.x + 11, r.Min.y + 7), {Align::Start, Align::Centre}, "TEMPO SYNC", LABEL);
  const float xs = r.Min.x + 10 + std::min((l.wide ? 0.36f : 0.44f) * r.GetWidth(), 330.0f);
  sync_select(4, fx.host, ui, ImRect(r.Min.x + 10, r.Min.y + 16, xs, r.Max.y - 8), snapshot, echo("sync"),
              SYNC_NOTES, accent, dsp::RefValue{echo("time_ms"), std::clamp(e.delay * 1000, 1.0, 2000.0)});
  const float band0 = xs + 10, band = r.Max.x - band0;
  // The three knobs are centred as a group in what the sync picker leaves. For a band of 600 and a
  // knob of 40, the pitch is min(200, 130) = 130 and the centres lie 170, 300 and 430 from band0.
  const float pitch = std::min(band / 3, l.knob + 90);
  const float cy = r.Min.y + l.knob / 2 + 6;
  const auto at = [&](float f) { return ImVec2(band0 + (band - 3 * pitch) / 2 + pitch * f, cy); };
  // While synced, the TIME knob steps through note values and edits sync; otherwise it edits
  // time_ms.
  if (v[SYNC] > 0)
    note_knob(fx.host, ui, snapshot, at(0.5f), l.knob, echo("sync"), "TIME", note_values(SYNC_NOTES, 4),
              accent);
  else
    sknob(fx.host, ui, snapshot, at(0.5f), l.knob, {echo("time_ms"), "TIME", Taper::Log, ms}, accent, true);
  sknob(fx.host, ui, snapshot, at(1.5f), l.knob, {echo("feedback"), "FEEDBACK", Taper::Linear, feedback_text},
        accent, true);
  sknob(fx.host, ui, snapshot, at(2.5f), l.knob, {echo("mix"), "MIX", Taper::Linear, pct}, accent, true);

  const ModKnob small[] = {
      {echo("low_cut"), "LOW CUT", Taper::Log, hz},
      {echo("high_cut"), "HIGH CUT", Taper::Log, hz},
      {echo("feel"), "FEEL", Taper::Linear, feel_text},
      {echo("saturation"), "DRIVE", Taper::Linear, pct},
      {echo("wobble"), "WOBBLE", Taper::Linear, pct},
      {echo("duck"), "DUCK", Taper::Linear, pct},
      {echo("width"), "WIDTH", Taper::Linear, echo_width_text},
  };
  const ImRect& sr = l.small;
  // Starting 3.5 pitches left of the centre puts the fourth of the seven knobs exactly in the
  // middle. The 7 here and in the loop must match the length of small.
  const float sp = std::min(sr.GetWidth() / 7, l.small_knob + 70);
  for (size_t i = 0; i < 7; ++i)
    sknob(fx.host, ui, snapshot,
          ImVec2(sr.GetCenter().x - 3.5f * sp + sp * (static_cast<float>(i) + 0.5f), sr.Min.y + l.small_knob / 2 + 6),
          l.small_knob, small[i], accent, false);
}

}  // namespace plenvor::panels::fx::space
