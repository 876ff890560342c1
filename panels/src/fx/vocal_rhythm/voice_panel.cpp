/*
 * Draws the panel of an effect that shifts a voice's pitch and formants. The upper well traces the
 * sung and the output pitch on a scale of notes that follows the singer; the lower one shows a
 * modelled envelope with its harmonics. Knobs for pitch and formant stand at the side, and the
 * strip changes its contents with the robot and quantize switches. Histories go from the tap into
 * a scratch buffer, then through voice_segments, which decides where a trace breaks. The pitch
 * view's centre and span persist in the view's slots from frame to frame.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/param_ref.h"
#include "dsp/tune/scales.h"
#include "dsp/vocal_rhythm/voice_params.h"
#include "fx/vocal_rhythm/kit.h"
#include "fx/vocal_rhythm/panels.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/freq_axis.h"
#include "kit/grids.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "kit/trace.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::vocal_rhythm {

namespace {

consteval dsp::ParamRef voice(std::string_view name) {
  return dsp::param_ref(dsp::vocal_rhythm::voice::VOICE_PARAMS, name);
}

using theme::rgb;
using widgets::Align;
constexpr widgets::Anchor CENTRE{Align::Centre, Align::Centre};
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};

constexpr theme::Rgba SECOND = rgb(0x9A, 0x7B, 0xD8);
constexpr theme::Rgba SUNG = rgb(0x8A, 0x94, 0xA3);
constexpr theme::Rgba SEPARATOR = rgb(0x2C, 0x30, 0x35);
constexpr auto& NAMES = dsp::tune::NOTE_NAMES;
// A span of zero or less marks a view that has not been placed yet.
constexpr size_t VIEW_CENTRE = 0, VIEW_SPAN = 1;  // slots of the effect-panel view

// The cap bounds how far the pitch view can move in one frame after a stall.
float dt_of() { return std::min(ImGui::GetIO().DeltaTime, 0.1f); }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Drops the sign for values that are zero in effect, such as -0.001.
std::string st_text(double v) { return std::fabs(v) < 0.005 ? std::string("0 st") : signed1(v, "st"); }

// A fixed model of a voice's spectrum in dB, not a measurement: three humps at 700, 1200 and 2700
// Hz on a slope that loses 6 dB per octave and is zero at 500 Hz. At 700 Hz the first hump adds 14
// and the slope takes 2.9, giving about 11.1. The slope stops rising below 50 Hz.
float env_db(double f) {
  // Width is in octaves: a hump is 1 at its centre and has fallen to 1/e that far to either side.
  const auto bump = [f](double centre, double width) {
    const double o = std::log2(f / centre) / width;
    return std::exp(-o * o);
  };
  return static_cast<float>(14 * bump(700, 0.35) + 10 * bump(1200, 0.3) + 8 * bump(2700, 0.3) -
                            6 * std::log2(std::max(f / 500, 0.1)));
}

// Draws each stretch of a pitch history that voice_segments keeps.
void pitch_trace(ImDrawList* p, std::span<const float> v, const ImRect& plot, float lo, float hi,
                 theme::Rgba colour, float width, std::vector<ImVec2>& pts,
                 std::vector<std::pair<size_t, size_t>>& segments) {
  const size_t n = v.size();
  voice_segments(v, lo, hi, segments);
  for (const auto& [a, b] : segments) {
    pts.clear();
    // The place across the plot comes from the index in the whole history, not in the stretch, so
    // gaps keep their true length. Points can lie up to 2 semitones outside the plot, so the
    // caller needs a clip rectangle in force.
    for (size_t i = a; i < b; ++i)
      pts.emplace_back(plot.Min.x + static_cast<float>(i) / static_cast<float>(std::max<size_t>(n, 2) - 1) * plot.GetWidth(),
                       plot.Max.y - (v[i] - lo) / (hi - lo) * plot.GetHeight());
    kit::stroke(p, pts.data(), static_cast<int>(pts.size()), theme::to_im(colour), 0, width);
  }
}

}  // namespace

void voice_segments(std::span<const float> v, float lo, float hi, std::vector<std::pair<size_t, size_t>>& out) {
  out.clear();
  size_t start = 0;
  bool open = false;
  // Does nothing when no range is open, so it may be called at every gap.
  const auto close = [&](size_t end) {
    if (open && end - start >= 2) out.emplace_back(start, end);
    open = false;
  };
  for (size_t i = 0; i < v.size(); ++i) {
    const float s = v[i];
    const bool ok = s > 1 && s > lo - 2 && s < hi + 2;
    if (!ok) {
      close(i);
      continue;
    }
    // An open range means the sample before was accepted, so i - 1 exists and is a real pitch.
    if (open && std::fabs(s - v[i - 1]) > 1.5f) close(i);
    // After a jump the same sample opens the next range, so no sample is lost between the two.
    if (!open) start = i, open = true;
  }
  // Ends a range that runs up to the newest sample.
  close(v.size());
}

// In robot mode the note replaces the shift. The clamp keeps the index within the twelve note
// names.
std::string voice_pitch_text(double pitch, bool robot, int robot_note) {
  if (robot) return "ROBOT " + std::string(NAMES[std::clamp(robot_note, 0, 11)]);
  return st_text(pitch);
}

// Leaves the choice between the effect's own key and the project's to resolve_key, so the caption
// has no rules of its own. The result indexes the name tables directly.
std::string voice_key_caption(double key, double scale, double follow,
                              const std::optional<dsp::tune::ProjectKey>& project) {
  // The processor holds its scale to the tune's named scales before the tune resolves the key.
  const dsp::ParamMap params{{"key", key}, {"scale", std::clamp(scale, 0.0, 12.0)}, {"follow_project", follow}};
  const dsp::tune::KeyScale ks = dsp::tune::resolve_key(params, project);
  return "KEY " + std::string(NAMES[ks.key]) + " " + upper(dsp::tune::SCALES[ks.scale].label);
}

// For callers that hold the project's key as text: the names become a project key first, then the
// overload above does the rest.
std::string voice_key_caption(double key, double scale, double follow, std::string_view project_key,
                              std::string_view project_scale) {
  return voice_key_caption(key, scale, follow, dsp::tune::project_from_names(project_key, project_scale));
}

std::string voice_latency_caption(const dsp::ParamMap& params, float sample_rate) {
  std::string out;
  voice_latency_caption(params, sample_rate, out);
  return out;
}

// Replaces the contents of out, so a caller can keep one string across frames. 960 samples at
// 48000 Hz read as LOOK-AHEAD 20 MS; zero samples get their own wording.
void voice_latency_caption(const dsp::ParamMap& params, float sample_rate, std::string& out) {
  const uint32_t samples = dsp::tune::latency_of(params, sample_rate);
  if (samples == 0) {
    out = "NO LATENCY";
    return;
  }
  out = "LOOK-AHEAD ";
  out += kit::fixed(samples * 1000.0 / sample_rate, 0);
  out += " MS";
}

namespace {

// The voice's envelope, as sung and as shifted, with the harmonics of the sung and the output
// pitch; a still picture of a 165 Hz voice when no voice is measured (tap null).
void envelope_well(ui::Ui& ui, const ImRect& ew, const dsp::FxTap* tap, double pitch, double formant,
                   theme::Rgba accent, theme::Rgba second) {
  ImDrawList* p = ui.painter;
  const bool live = tap != nullptr;
  graph_well(p, ew);
  p->PushClipRect(ImVec2(ew.Min.x + 1, ew.Min.y + 1), ImVec2(ew.Max.x - 1, ew.Max.y - 1), true);
  kit::line(p, ImVec2(ew.Min.x, ew.Min.y + 20.5f), ImVec2(ew.Max.x, ew.Min.y + 20.5f), theme::to_im(colours::RULE));
  const ImRect ep(ew.Min.x + 6, ew.Min.y + 25, ew.Max.x - 6, ew.Max.y - 12);
  // The range of 80 to 8000 Hz has to match the sweep of the envelope curves below, which place
  // their points without asking the axis.
  const kit::FreqAxis axis{ep.Min.x, ep.Min.y, ep.Max.x, ep.Max.y, 80, 8000};
  kit::grid(axis, ui);
  // Shows -24 to 22 dB over the full height; 0 dB lies at 24 / 46, a little above the middle.
  const auto h_of = [&](float db) { return ep.Max.y - std::clamp((db + 24) / 46, 0.0f, 1.0f) * ep.GetHeight(); };
  // The formant shift as a factor on frequency: 12 semitones give 2.
  const double ratio = std::pow(2.0, formant / 12);
  // Turns a note number into Hz, with 69 as 440 Hz, so 57 gives 220.
  const double f0 = live ? 440 * std::pow(2.0, (tap->meter(0) - 69) / 12.0) : 165.0;
  // With a voice, the shift is the measured distance from sung to output pitch, which can differ
  // from the knob; without one, the knob's value stands in.
  const double shift = live ? tap->meter(7) - tap->meter(0) : pitch;
  const double f1 = f0 * std::pow(2.0, shift / 12);
  // Ends at 8000 Hz or after 79 lines, whichever comes first. The still picture's 165 Hz gives 48
  // lines.
  for (int k = 1; k < 80 && k * f0 < 8000; ++k) {
    const float x = axis.x_of(k * f0);
    p->AddLine(ImVec2(x, ep.Max.y), ImVec2(x, h_of(env_db(k * f0))),
               theme::to_im(theme::alpha(rgb(0x30, 0x34, 0x39), 89 / 255.0f)), 1);
  }
  // Pitch and formant act apart here: f1 sets where a harmonic stands, and dividing by ratio sets
  // its height from the shifted envelope. With a formant of 12, a harmonic at 1400 Hz is as tall
  // as the natural envelope at 700.
  for (int k = 1; k < 80 && k * f1 < 8000; ++k) {
    const float x = axis.x_of(k * f1);
    p->AddLine(ImVec2(x, ep.Max.y), ImVec2(x, h_of(env_db(k * f1 / ratio))),
               theme::to_im(theme::alpha(accent, 140 / 255.0f)), 1.5f);
  }
  std::array<ImVec2, 121> natural, shifted;
  for (int i = 0; i <= 120; ++i) {
    const float x = ep.Min.x + static_cast<float>(i) / 120 * ep.GetWidth();
    // Equal steps across the plot are equal ratios in frequency, from 80 Hz at i = 0 through 800
    // at 60 to 8000 at 120.
    const double f = 80 * std::pow(100.0, i / 120.0);
    natural[i] = ImVec2(x, h_of(env_db(f)));
    shifted[i] = ImVec2(x, h_of(env_db(f / ratio)));
  }
  kit::stroke(p, natural.data(), 121, theme::to_im(theme::alpha(rgb(0x6E, 0x76, 0x82), 204 / 255.0f)), 0, 1.2f);
  kit::fill_grad(p, shifted, theme::alpha(second, 45 / 255.0f), theme::alpha(second, 5 / 255.0f), ep.Max.y);
  kit::stroke(p, shifted.data(), 121, theme::to_im(second), 0, 2);
  const LegendItem env_legend[] = {{"SUNG", SUNG}, {"SHIFTED", second}, {"HARMONICS", accent}};
  title_key(ui, ew, "VOICE ENVELOPE \xC2\xB7 FORMANTS", "FORMANTS", env_legend);
  p->PopClipRect();
  graph_frame(p, ew);
}

// The strip: quantize and robot, the key or robot note, the mode and the output knobs.
void strip(const Fx& fx, ui::Ui& ui, const VocalLayout& l, const model::Plugin& snapshot, int robot_note,
           theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  const bool robot = fx.host.model(voice("robot")) > 0.5, quantize = fx.host.model(voice("quantize")) > 0.5;
  const ImRect& t = l.strip;
  const float x0 = t.Min.x + 10, w = l.wide ? 84.0f : 64.0f;
  const float yc = t.Min.y + 8 + l.row_h / 2;
  param::toggle_param(fx.host, ui, ImRect(x0, yc - 10, x0 + w, yc + 12), voice("quantize"), "QUANTIZE",
                      accent);
  param::toggle_param(fx.host, ui, ImRect(x0 + w + 6, yc - 10, x0 + 2 * w + 6, yc + 12), voice("robot"),
                      "ROBOT", accent);
  // The left edge of the next control. The caption and the dropdown each move it on only when
  // shown, so the mode switch closes up to the toggles.
  float x = x0 + 2 * (w + 6);
  // Robot mode takes precedence, so the key caption and the robot note never appear together.
  if (!robot && quantize) {
    // Without a project the key is taken as C major.
    const std::string_view pk = fx.project ? std::string_view(fx.project->key) : "C";
    const std::string_view ps = fx.project ? std::string_view(fx.project->scale) : "major";
    // The project the processor reads from the same map, so that the caption names what it aims at.
    const std::string caption = voice_key_caption(fx.host.model(voice("key")), fx.host.model(voice("scale")),
                                                  fx.host.model(voice("follow_project")),
                                                  dsp::tune::project_of(snapshot.params, pk, ps));
    x = widgets::caps(ui.cx, p, ImVec2(x, yc + 1), LEFT_CENTRE, caption, colours::LEGEND).Max.x + 10;
  }
  if (robot) {
    const float dw = l.wide ? 64.0f : 52.0f;
    if (const auto pick = kit::dropdown(ui, ImRect(x, yc - 10, x + dw, yc + 12), ui.make_id("robot_note", snapshot.id),
                                        NAMES, static_cast<size_t>(robot_note))) {
      // The note goes out as a JSON integer rather than through send, which takes a parameter
      // reference. The panel reads it back from the snapshot with self_robot_note.
      json::Value v = json::Value::object();
      v["robot_note"] = static_cast<int>(*pick);
      param::send_json(fx.host, v, std::nullopt);
    }
    x += dw + 6;
  }
  const float segw = l.wide ? 110.0f : 86.0f;
  constexpr std::string_view MODES[] = {"LIVE", "MIX"};
  // Raised to zero before the cast, since a negative number would become a huge index.
  const size_t selected = static_cast<size_t>(std::max(round_int(fx.host.model(voice("mode"))), 0));
  if (const auto pick = kit::segmented(ui, ImRect(x, yc - 10, x + segw, yc + 12), ui.make_id("seg", "plugin", "mode"),
                                       MODES, selected, accent))
    fx.host.send(voice("mode"), static_cast<double>(*pick), std::nullopt);
  const float e = x + segw;
  // Leaves the knobs at least a quarter of the strip. On a wide strip of 900 pixels in robot mode
  // the switches end at 378 with their gap, and each of the three knobs gets 522 / 3 = 174.
  const float tw = std::min((e + 8 - t.Min.x) / t.GetWidth(), 0.75f);
  const float start = t.Min.x + t.GetWidth() * tw, step = t.GetWidth() * (1 - tw) / 3;
  constexpr std::pair<dsp::ParamRef, std::string_view> KNOBS[] = {
      {voice("drive_db"), "DRIVE"}, {voice("mix"), "MIX"}, {voice("output_db"), "OUTPUT"}};
  for (int j = 0; j < 3; ++j)
    param::knob(fx.host, ui, KNOBS[j].first, KNOBS[j].second, accent, start + step * (static_cast<float>(j) + 0.5f),
                yc + 2, l.row_h);
  const float sr = fx.project ? static_cast<float>(fx.project->sample_rate) : 48000.0f;
  thread_local std::string caption;  // kept, so that a steady frame allocates nothing for it
  voice_latency_caption(snapshot.params, sr, caption);
  widgets::caps(ui.cx, p, ImVec2(t.Min.x + 10, t.Max.y - 10), LEFT_CENTRE, caption, colours::CAPTION);
}

}  // namespace

// The scratch buffer is taken near the start and put back once both wells are drawn. The view's
// range has to be settled before any note line or trace, as all of them are placed by lo and hi.
void voice_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view) {
  ImDrawList* p = ui.painter;
  const dsp::FxTap* tap = view.tap.get();
  const VocalLayout l = layout(ui, rect, 250);
  const theme::Rgba accent = accent_of(snapshot, colours::ACCENT);
  const theme::Rgba second = accent_of(snapshot, SECOND);
  const double pitch = fx.host.model(voice("pitch")), formant = fx.host.model(voice("formant"));
  const bool robot = fx.host.model(voice("robot")) > 0.5;
  // Needs running sound, a tap that reports a voice, and a sung pitch above zero; otherwise the
  // markers are left out and the lower well shows its still picture.
  const bool live = fx.live && tap && tap->meter(3) > 0.5f && tap->meter(0) > 0;
  const float dt = dt_of();

  // The pitch well gets 58% of the height, and 4 pixels on each side of the split leave a gap of
  // 8.
  const float split = l.main.Min.y + l.main.GetHeight() * 0.58f;
  const ImRect pw(l.main.Min.x, l.main.Min.y, l.main.Max.x, split - 4);
  const ImRect ew(l.main.Min.x, split + 4, l.main.Max.x, l.main.Max.y);

  // Pitch well.
  const size_t n = l.wide ? 600 : 360;
  const ImGuiID sid = ui.make_id("voice_scr", snapshot.id);
  Scratch s = scratch_take(ui.cx, sid);
  if (tap && tap->rings().size() >= 2) {
    hist_into(tap->ring(0), n, s.a);
    hist_into(tap->ring(1), n, s.b);
  } else {
    // Zeros count as no voice, so the code below needs no special case: they widen no range and
    // draw no trace.
    s.a.assign(n, 0.0f);
    s.b.assign(n, 0.0f);
  }
  // Starts inverted, so mx >= mn below holds only if at least one voiced sample was found.
  float mn = 1e9f, mx = -1e9f;
  for (const auto* buf : {&s.a, &s.b})
    for (float v : *buf)
      if (v > 1) mn = std::min(mn, v), mx = std::max(mx, v);
  // References into the view, so writing to them is what carries the range to the next frame.
  float& centre = view.slots[VIEW_CENTRE];
  float& span = view.slots[VIEW_SPAN];
  if (mx >= mn) {
    // Fits both traces with 3 semitones to spare at each end and never shows fewer than 14. Notes
    // 50 to 64 give centre 57 and span 20; notes 55 to 60 would need only 11 and get 14.
    const float tc = (mn + mx) / 2, ts = std::max(mx - mn + 6, 14.0f);
    if (span > 0) {
      // Covers a share of the gap each frame, about 4% at 60 frames a second. As dt is at most
      // 0.1, k stays at or below 0.25 and the view cannot overshoot.
      const float k = 2.5f * dt;
      centre += k * (tc - centre);
      span += k * (ts - span);
    } else {
      // The first voice sets the view at once, as there is no earlier one to glide from.
      centre = tc, span = ts;
    }
  } else if (span <= 0) {
    // The resting view before any voice, wide enough for note 57 and its shifted copy: a pitch of
    // 12 gives centre 63 and span 20, so 53 to 73. Once placed, the view stays put through
    // silence.
    centre = static_cast<float>(57 + pitch / 2);
    span = static_cast<float>(std::max(std::fabs(pitch) + 8, 14.0));
  }
  const float lo = centre - span / 2, hi = centre + span / 2;

  graph_well(p, pw);
  p->PushClipRect(ImVec2(pw.Min.x + 1, pw.Min.y + 1), ImVec2(pw.Max.x - 1, pw.Max.y - 1), true);
  kit::line(p, ImVec2(pw.Min.x, pw.Min.y + 20.5f), ImVec2(pw.Max.x, pw.Min.y + 20.5f), theme::to_im(colours::RULE));
  // The 32 pixels on the left are kept free for the note names.
  const ImRect plot(l.main.Min.x + 32, pw.Min.y + 21, l.main.Max.x, pw.Max.y);
  const auto y_of = [&](float v) { return plot.Max.y - (v - lo) / (hi - lo) * plot.GetHeight(); };
  for (int note = static_cast<int>(std::ceil(lo)); note <= static_cast<int>(std::floor(hi)); ++note) {
    // The remainder of a negative number is negative in C++, so 12 is added before the second one:
    // -1 becomes 11.
    const int pc = ((note % 12) + 12) % 12;
    const float y = std::floor(y_of(static_cast<float>(note)) + 0.5f) + 0.5f;
    kit::line(p, ImVec2(plot.Min.x, y), ImVec2(l.main.Max.x, y), theme::to_im(pc == 0 ? colours::RULE : colours::MINOR));
    // Every C is named; D and E are added only while fewer than 20 semitones are in view, where
    // there is room.
    if (pc == 0 || (span < 20 && (pc == 2 || pc == 4)))
      widgets::num(ui.cx, p, ImVec2(l.main.Min.x + 4, y), LEFT_CENTRE, note_name(static_cast<float>(note)), 8,
                   pc == 0 ? colours::LEGEND : colours::CAPTION);
  }
  thread_local std::vector<ImVec2> pts;  // reused by every frame on the GUI thread
  thread_local std::vector<std::pair<size_t, size_t>> segments;
  // The sung line is drawn first so that the output lies over it where they meet.
  pitch_trace(p, s.a, plot, lo, hi, SUNG, 1.4f, pts, segments);
  pitch_trace(p, s.b, plot, lo, hi, accent, 2.2f, pts, segments);
  if (live) {
    // Marks the present moment near the right edge, joining the sung pitch to the output pitch.
    const float x = l.main.Max.x - 10;
    const float ys = y_of(tap->meter(0)), yo = y_of(tap->meter(7));
    p->AddLine(ImVec2(x, ys), ImVec2(x, yo), theme::to_im(theme::alpha(accent, 178 / 255.0f)), 2);
    p->AddCircleFilled(ImVec2(x, ys), 3.5f, theme::to_im(SUNG));
    p->AddCircleFilled(ImVec2(x, yo), 4.5f, theme::to_im(accent));
  }
  const LegendItem pitch_legend[] = {{"SUNG", SUNG}, {"OUT", accent}};
  title_key(ui, pw, "PITCH \xC2\xB7 SUNG \xE2\x86\x92 OUT", "PITCH", pitch_legend);
  p->PopClipRect();
  graph_frame(p, pw);

  // A null tap is what asks for the still picture, so it is passed even when a tap exists but
  // hears no voice.
  envelope_well(ui, ew, live ? tap : nullptr, pitch, formant, accent, second);
  scratch_put(ui.cx, sid, std::move(s));

  // Side column.
  const ImRect& sc = l.side;
  const float mid = sc.GetCenter().y;
  // Each knob has half the column, less 80 pixels for its texts, and is never smaller than 34.
  const float d = std::max(std::min(l.knob, sc.GetHeight() / 2 - 80), 34.0f);
  const int robot_note = self_robot_note(snapshot);
  const float pb = hero_knob(
      fx, ui, ImRect(sc.Min.x, sc.Min.y, sc.Max.x, mid), snapshot, voice("pitch"), "PITCH", d,
      [&](double v) { return voice_pitch_text(v, robot, robot_note); }, accent);
  const float fb = hero_knob(fx, ui, ImRect(sc.Min.x, mid, sc.Max.x, sc.Max.y), snapshot, voice("formant"),
                             "FORMANT", d, st_text, second);
  p->AddLine(ImVec2(sc.Min.x + 10, mid), ImVec2(sc.Max.x - 10, mid), theme::to_im(SEPARATOR), 1);
  // The caption follows the bottom returned by hero_knob, but stays 9 pixels clear of the divider
  // when the column is short. Shifts within 0.05 count as none.
  widgets::caps(ui.cx, p, ImVec2(sc.GetCenter().x, std::min(pb + 14, mid - 9)), CENTRE,
                pitch > 0.05 ? "HIGHER" : pitch < -0.05 ? "LOWER" : "AS SUNG", colours::LEGEND);
  widgets::caps(ui.cx, p, ImVec2(sc.GetCenter().x, std::min(fb + 14, sc.Max.y - 9)), CENTRE,
                formant > 0.05   ? "SMALLER \xC2\xB7 BRIGHTER"
                : formant < -0.05 ? "BIGGER \xC2\xB7 DARKER"
                                  : "NATURAL",
                colours::LEGEND);

  strip(fx, ui, l, snapshot, robot_note, accent);
}

}  // namespace plenvor::panels::fx::vocal_rhythm
