/*
 * Draws the editor of one vocal tune plugin and sends its edits. Each frame tune_panel divides the
 * rectangle, resolves key, scale and the twelve-note mask from the snapshot, and gives the same
 * mask to the pitch picture and the key row. Live data comes through the tap: its rings become the
 * curves, its meters the readout and the marks on the keys. Edits leave through the host and never
 * alter the local mask, so the keys change once a later snapshot carries them. The view and
 * readout values are loaded from the effect view's slots before drawing and stored there
 * afterwards.
 */
#include "fx/tune/tune_panel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dsp/param_ref.h"
#include "dsp/tap.h"
#include "dsp/tune/tune_params.h"
#include "fx/vocal_rhythm/kit.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/fmt.h"
#include "kit/meters.h"
#include "kit/pixel_grid.h"
#include "kit/shapes.h"
#include "param/controls.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::tune {

namespace {

// Being consteval, each parameter name used below is resolved while compiling, so the panel looks
// up no names per frame.
consteval dsp::ParamRef tune(std::string_view name) { return dsp::param_ref(dsp::tune::TUNE_PARAMS, name); }

using theme::rgb;
using widgets::Align;
namespace vr = vocal_rhythm;
constexpr widgets::Anchor CENTRE{Align::Centre, Align::Centre};
constexpr widgets::Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr widgets::Anchor RIGHT_CENTRE{Align::End, Align::Centre};

constexpr theme::Rgba ACCENT = rgb(0xE3, 0xA5, 0x45);
constexpr theme::Rgba GREY = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba LEGEND = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba WHITE_LABEL = rgb(0x9A, 0xA0, 0xA8);
constexpr theme::Rgba WELL = rgb(0x0D, 0x0E, 0x10);
constexpr theme::Rgba RULE = rgb(0x25, 0x28, 0x2D);
constexpr theme::Rgba MINOR = rgb(0x1A, 0x1C, 0x20);
constexpr theme::Rgba SUNG = rgb(0x8A, 0x94, 0xA3);
constexpr theme::Rgba MIDI = rgb(0x4F, 0xB3, 0xC8);
constexpr theme::Rgba GREEN = rgb(0x58, 0xB9, 0x8A);
constexpr theme::Rgba RED = rgb(0xE0, 0x6A, 0x4A);
constexpr theme::Rgba YELLOW = rgb(0xD8, 0xC2, 0x4A);
constexpr theme::Rgba WHITE = rgb(0xFF, 0xFF, 0xFF);
constexpr theme::Rgba EDGE = rgb(0x0A, 0x0B, 0x0C);

constexpr auto& NAMES = dsp::tune::NOTE_NAMES;
constexpr auto& SCALES = dsp::tune::SCALE_LABELS;
constexpr auto& VOICES = dsp::tune::VOICE_LABELS;

// Expects a pitch class from 0 to 11; a note number has to go through pclass first.
bool black(int pc) { return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10; }
// The remainder of a negative number is negative in C++, so 12 is added before the second
// remainder: -1 gives 11, and 61 gives 1. The result can index the mask and the name table
// directly.
int pclass(int n) { return ((n % 12) + 12) % 12; }
int rnd(double x) { return vr::round_int(x); }

void frame_borders(ImDrawList* p, const ImRect& r) { vr::graph_frame(p, r); }

// The text of a float with at most one decimal, trailing ".0" dropped.
std::string tenths(float v) {
  // Rounding comes before formatting, so the test for ".0" sees the digits that will be shown:
  // 12.46 keeps its decimal as 12.5, while 12.04 becomes 12.0 and loses the ending.
  std::string s = kit::fixed(std::round(static_cast<double>(v) * 10) / 10, 1, true);
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

// References to the three pitch histories, which must outlive the drawing call. All have the same
// length, at least two, because the picture takes its count from the first one and divides by that
// count less one. Values are note numbers with fractions, and anything up to 1 counts as no pitch.
struct Bufs {
  std::vector<float>& sung;
  std::vector<float>& tuned;
  std::vector<float>& target;
};

// Working storage shared by all the curve drawing below, kept so that its capacity is reused from
// frame to frame. A loop over t_runs must finish before the next call to runs refills it, so these
// passes can follow one another but not nest.
thread_local std::vector<std::pair<size_t, size_t>> t_runs;
thread_local std::vector<ImVec2> t_upper, t_lower;

// The column beside the picture: the mode and its latency, and the note being sung with how far
// it is from the target.
void note_column(const Fx& fx, ui::Ui& ui, const TuneLayout& l, const model::Plugin& snapshot,
                 const dsp::FxTap* tap, Display& m, float dt) {
  ImDrawList* p = ui.painter;
  const ImRect& D = l.picture;
  const ImRect& S = l.column;
  const float R = S.Max.x;
  p->AddRectFilled(S.Min, S.Max, theme::to_im(WELL), 4);
  widgets::caps(ui.cx, p, ImVec2(S.Min.x + 8, D.Min.y + 10), LEFT_CENTRE, "NOTE", GREY);
  const bool mix = fx.host.model(tune("mode")) > 0.5;
  const double sr = fx.project ? fx.project->sample_rate : 48000.0;
  // The latency is a count of samples, turned into milliseconds below: 480 samples at 48000 Hz
  // read as 10 ms. Without a project 48000 is assumed, and the divisor is kept at 1 or more.
  const uint32_t latency = dsp::tune::latency_of(snapshot.params, static_cast<float>(sr));
  const std::string mode_text = std::string(mix ? "MIX" : "LIVE") + " \xC2\xB7 " +
                                kit::fixed(latency * 1000.0 / std::max(sr, 1.0), 1) + " ms";
  widgets::num(ui.cx, p, ImVec2(R - 8, D.Min.y + 10), RIGHT_CENTRE, mode_text, 9, mix ? LEGEND : GREEN);

  // A pitch counts only when the voicing meter is over one half and the sung note is above zero. A
  // missing tap therefore behaves like silence, and the readout runs down its hold time.
  const bool voiced = tap && tap->meter(3) > 0.5f && tap->meter(0) > 0;
  step_readout(m, voiced, tap ? tap->meter(0) : 0.0f, tap ? tap->meter(1) : 0.0f, tap ? tap->meter(6) : 0.0f, dt);
  // The large text follows the smaller side of the space, within 34 to 120, and the cents text
  // follows the large one. With a picture 200 high and a column 250 wide, F is 80 and f is 28.8.
  const float F = std::clamp(std::min(0.4f * D.GetHeight(), 0.4f * S.GetWidth()), 34.0f, 120.0f);
  const float f = std::clamp(0.36f * F, 15.0f, 40.0f);
  const float cy = D.Min.y + 20 + (D.GetHeight() - 20) * 0.36f;
  const float cx = (S.Min.x + R) / 2;
  // The test is on the hold time, not on voicing, so the last note stays readable through short
  // breaks between syllables.
  if (m.hold > 0 && m.note > 1) {
    widgets::text(ui.cx, p, ImVec2(cx, cy), CENTRE, note_name(rnd(m.note)), F, WHITE);
    const float ac = std::fabs(m.cents);
    // Up to 10 cents off is green, up to 25 yellow, beyond that red, the same for sharp and flat
    // since the sign is removed first.
    const theme::Rgba cc = ac > 25 ? RED : ac > 10 ? YELLOW : GREEN;
    widgets::text(ui.cx, p, ImVec2(cx, cy + 0.62f * F + 0.4f * f), CENTRE,
                  ac < 0.5f ? std::string("in tune") : signed_tenths(m.cents) + " cents", f, cc);
    // Dividing by 50 maps the printed ends, -50 and +50 cents, to -1 and 1; 25 cents sharp gives
    // 0.5.
    kit::bipolar_meter(p, ImRect(S.Min.x + 10, D.Max.y - 26, R - 10, D.Max.y - 18), cc, cc, m.cents / 50);
    widgets::num(ui.cx, p, ImVec2(S.Min.x + 10, D.Max.y - 10), LEFT_CENTRE, "-50", 8, GREY);
    widgets::num(ui.cx, p, ImVec2(R - 10, D.Max.y - 10), RIGHT_CENTRE, "+50", 8, GREY);
    widgets::num(ui.cx, p, ImVec2((S.Min.x + R) / 2, D.Max.y - 10), CENTRE,
                 std::fabs(m.move) < 0.5f ? std::string("as sung") : "moved " + signed_tenths(m.move), 8.5f, LEGEND);
  } else {
    widgets::text(ui.cx, p, ImVec2(cx, cy), CENTRE, "\xE2\x80\x93", F, GREY);
    widgets::text(ui.cx, p, ImVec2(cx, D.Max.y - 18), CENTRE, fx.live ? "no pitch" : "waiting for a voice", 10, GREY);
  }
  frame_borders(p, S);
}

// Paints from back to front: note rows, time lines, target blocks, the shaded correction, the two
// curves, then the header strip. The order matters because nothing is clipped to the plot itself,
// only to the whole picture, and later layers cover earlier ones.
void display(const Fx& fx, ui::Ui& ui, const TuneLayout& l, const model::Plugin& snapshot, const dsp::FxTap* tap,
             Display& m, unsigned key, const dsp::tune::NoteMask& mask, const Bufs& b, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  const ImRect& D = l.picture;
  const size_t n = b.sung.size();
  // The frame time is capped so that a long stall moves the view and the readout by at most a
  // tenth of a second's worth.
  const float dt = std::min(ImGui::GetIO().DeltaTime, 0.1f);
  const float g = l.wide ? 38.0f : 30.0f;
  // The plot leaves g points at the left for the drawn keyboard and 21 at the top for the header
  // strip.
  const ImRect P(D.Min.x + g, D.Min.y + 21, D.Max.x - 1, D.Max.y - 1);
  // Index 0 lies on the left edge and n - 1 on the right, so the newest sample sits at the right,
  // where the time lines count back from.
  const auto x_of = [&](size_t i) { return P.Min.x + static_cast<float>(i) / static_cast<float>(n - 1) * P.GetWidth(); };

  p->PushClipRect(ImVec2(D.Min.x + 1, D.Min.y + 1), ImVec2(D.Max.x - 1, D.Max.y - 1), true);
  p->AddRectFilled(D.Min, D.Max, theme::to_im(WELL), 4);
  // The limits start reversed, so mx stays below mn when no sample holds a pitch; that is how the
  // code below recognises an empty history.
  float mn = 1e9f, mx = -1e9f;
  for (const auto* buf : {&b.sung, &b.tuned})
    for (float v : *buf)
      if (v > 1) mn = std::min(mn, v), mx = std::max(mx, v);
  // The view shows at least this many semitones, so a held note with slight wobble does not fill
  // the whole height.
  const float min_span = l.wide ? 14.0f : 11.0f;
  if (mx >= mn) {
    // Five semitones of margin are added to the range. Notes from 55 to 67 give a centre of 61 and
    // a span of 17; notes from 59 to 61 would give 7 and are raised to the minimum.
    const float c = (mn + mx) / 2, s = std::max(mx - mn + 5, min_span);
    if (m.span > 0) {
      // Eases toward the wanted view rather than jumping: at 60 frames a second each frame covers
      // about 4 % of the remaining distance.
      const float a = std::min(2.5f * dt, 1.0f);
      m.centre += a * (c - m.centre);
      m.span += a * (s - m.span);
    } else {
      // A span of zero means that no view has been set yet, so the first one is taken whole
      // instead of sliding in from zero.
      m.centre = c, m.span = s;
    }
  } else if (m.span <= 0) {
    // With no pitch and no earlier view, the picture opens on the key's note in the octave from 60
    // up. Once a view exists, silence leaves it where it was. Either way the span is above zero,
    // which the division for pps relies on.
    m.centre = static_cast<float>(key) + 60;
    m.span = min_span;
  }
  const float lo = m.centre - m.span / 2, hi = m.centre + m.span / 2;
  // Height of one semitone: a plot 280 high showing 14 semitones gives 20 points each.
  const float pps = P.GetHeight() / (hi - lo);
  const auto y_of = [&](float v) { return P.Max.y - (v - lo) * pps; };
  const theme::Rgba tonic_fill = theme::toward(WELL, accent, 0.1f);

  // Rounding outward includes the rows cut by the upper and lower edges. Each row reaches half a
  // semitone to either side of its note, so a pitch that is exactly in tune runs along the middle
  // of its row.
  for (int note = static_cast<int>(std::floor(lo)); note <= static_cast<int>(std::ceil(hi)); ++note) {
    const int c = pclass(note);
    const uint8_t v = mask[c];
    const float yt = y_of(note + 0.5f), yb = y_of(note - 0.5f);
    // Mask values are 0 for off, 1 for on and 2 for bypass. The tonic gets its tint only while it
    // is on; switched off or bypassed it looks like any other note in that state.
    const theme::Rgba fill = v == 0 ? WELL : v == 2 ? rgb(0x12, 0x13, 0x16) : c == static_cast<int>(key) ? tonic_fill
                                                                                               : rgb(0x16, 0x18, 0x1C);
    p->AddRectFilled(ImVec2(D.Min.x + 1, yt), ImVec2(P.Max.x, yb), theme::to_im(fill));
    if (v == 2) {
      // Using the row height for both the rise and the run makes the hatching slope at 45 degrees
      // at any zoom. Lines that run past the right edge are cut by the picture's clip rectangle.
      const float h = yb - yt;
      for (float x = P.Min.x + 1; x < P.Max.x; x += 9)
        p->AddLine(ImVec2(x, yb), ImVec2(x + h, yt), theme::to_im(RULE), 1);
    }
    // Rounding and then adding one half places the thin line on pixel centres, so it keeps an even
    // weight while the view glides.
    const float sep = std::round(yb) + 0.5f;
    kit::line(p, ImVec2(P.Min.x, sep), ImVec2(P.Max.x, sep), theme::to_im(MINOR));
    p->AddRectFilled(ImVec2(D.Min.x + 1, yt + 0.5f), ImVec2(P.Min.x - 2, yb - 0.5f),
                     theme::to_im(black(c) ? rgb(0x15, 0x16, 0x19) : rgb(0x2A, 0x2D, 0x32)));
    // Names appear only on notes that are not off, when a row is at least 9 high, and when they
    // would stay clear of the header strip.
    if (v != 0 && pps >= 9 && y_of(static_cast<float>(note)) > D.Min.y + 26)
      widgets::num(ui.cx, p, ImVec2(P.Min.x - 5, y_of(static_cast<float>(note))), RIGHT_CENTRE, note_name(note),
                   std::clamp(0.72f * pps, 7.5f, 9.5f),
                   c == static_cast<int>(key) ? accent : black(c) ? LEGEND : WHITE_LABEL);
  }

  // Without a tap, or before it reports a usable rate, 120 values a second is assumed, which also
  // keeps the division below valid.
  const float rate = tap && tap->hist_rate() > 1 ? tap->hist_rate() : 120.0f;
  const float T = static_cast<float>(n) / rate;
  const int whole = static_cast<int>(std::ceil(T));
  // Lines fall on whole seconds before the right edge, leaving out the edge itself. 900 values at
  // 120 a second last 7.5 s and give lines at 1 to 7; 480 values last 4 s and give 1 to 3.
  for (int k = 1; k <= whole - 1; ++k) {
    const float x = std::round(P.Max.x - P.GetWidth() * static_cast<float>(k) / T) + 0.5f;
    kit::line(p, ImVec2(x, P.Min.y), ImVec2(x, P.Max.y), theme::to_im(MINOR));
    widgets::num(ui.cx, p, ImVec2(x + 3, P.Max.y - 6), LEFT_CENTRE, "-" + std::to_string(k) + "s", 8, GREY);
  }

  // Target blocks.
  runs(n, [&](size_t i) { return b.target[i] > 1; }, t_runs);
  for (const auto& [start, end] : t_runs) {
    size_t a = start;
    // Splits a voiced stretch into blocks of constant target. Each value is compared with the
    // first of its block and not with its neighbour, so a slow glide is still split once it has
    // moved more than 0.01. Here e is the last index inside the block, and the next block starts
    // right after it.
    while (a < end) {
      size_t e = a;
      while (e + 1 < end && std::fabs(b.target[e + 1] - b.target[a]) <= 0.01f) ++e;
      const float t = b.target[a];
      // A block of one sample has no width of its own, so it is widened to one point to stay
      // visible.
      const float x0 = x_of(a), x1 = std::max(x_of(e), x0 + 1);
      p->AddRectFilled(ImVec2(x0, y_of(t + 0.5f) + 1), ImVec2(x1, y_of(t - 0.5f) - 1),
                       theme::to_im(theme::alpha(accent, 33 / 255.0f)), 2);
      p->AddLine(ImVec2(x0, y_of(t)), ImVec2(x1, y_of(t)), theme::to_im(theme::alpha(accent, 89 / 255.0f)), 1);
      a = e + 1;
    }
  }
  // Correction between sung and tuned.
  runs(n, [&](size_t i) { return b.sung[i] > 1 && b.tuned[i] > 1; }, t_runs);
  for (const auto& [start, end] : t_runs) {
    // Both outlines get one point per sample at the same x, so they always have equal length.
    // Samples lacking either pitch are left out by the predicate, which keeps the shading from
    // reaching down to the no-pitch values.
    t_upper.clear(), t_lower.clear();
    for (size_t i = start; i < end; ++i) {
      t_upper.emplace_back(x_of(i), y_of(b.sung[i]));
      t_lower.emplace_back(x_of(i), y_of(b.tuned[i]));
    }
    kit::fill_between(p, t_upper, t_lower, theme::alpha(RED, 56 / 255.0f));
  }
  // Strokes each voiced stretch on its own, so that a rest shows as a gap and not as a line
  // joining two phrases.
  const auto trace = [&](const std::vector<float>& v, theme::Rgba colour, float width) {
    runs(n, [&](size_t i) { return v[i] > 1; }, t_runs);
    for (const auto& [start, end] : t_runs) {
      t_upper.clear();
      for (size_t i = start; i < end; ++i) t_upper.emplace_back(x_of(i), y_of(v[i]));
      kit::stroke(p, t_upper.data(), static_cast<int>(t_upper.size()), theme::to_im(colour), 0, width);
    }
  };
  trace(b.sung, SUNG, 1.2f);
  trace(b.tuned, accent, l.wide ? 2.2f : 1.8f);
  // The marker stands for the present moment and vanishes as soon as the newest tuned value holds
  // no pitch.
  if (b.tuned[n - 1] > 1) {
    const ImVec2 c(P.Max.x - 3, y_of(b.tuned[n - 1]));
    p->AddCircleFilled(c, 4, theme::to_im(WHITE));
    p->AddCircle(c, 6.5f, theme::to_im(theme::alpha(accent, 178 / 255.0f)), 0, 1);
  }
  // Painted after the curves on purpose: those may rise above the plot into the header area, and
  // this strip covers them before the title and legend are written.
  p->AddRectFilled(D.Min, ImVec2(D.Max.x, D.Min.y + 20), theme::to_im(WELL));
  kit::line(p, ImVec2(D.Min.x, D.Min.y + 20.5f), ImVec2(D.Max.x, D.Min.y + 20.5f), theme::to_im(RULE));
  widgets::caps(ui.cx, p, ImVec2(D.Min.x + 8, D.Min.y + 10), LEFT_CENTRE, "PITCH", GREY);
  const struct {
    std::string_view label;
    theme::Rgba swatch;
  } legend[] = {{"TARGET", theme::alpha(accent, 114 / 255.0f)}, {"TUNED", accent}, {"SUNG", SUNG}};
  // The legend is set from right to left, each entry starting from the measured left edge of the
  // one before. The first array entry therefore ends up rightmost.
  float right = D.Max.x - 8;
  for (const auto& item : legend) {
    const float left = widgets::caps(ui.cx, p, ImVec2(right, D.Min.y + 10), RIGHT_CENTRE, item.label, LEGEND).Min.x;
    p->AddRectFilled(ImVec2(left - 11, D.Min.y + 8), ImVec2(left - 4, D.Min.y + 12), theme::to_im(item.swatch), 1);
    right = left - 20;
  }
  p->PopClipRect();
  frame_borders(p, D);

  // Called after the clip rectangle is popped, since the column lies outside the picture and would
  // otherwise be cut away.
  note_column(fx, ui, l, snapshot, tap, m, dt);
}

}  // namespace

// Divides the panel from the bottom up: well, control row, keys; the picture and its column take
// the height that remains. In the wide form the well is 132 high and the keys 44, in the narrow
// form 76 and 30.
TuneLayout tune_layout(const ImRect& rect) {
  TuneLayout l;
  l.wide = rect.GetWidth() >= 780;
  const float m = l.wide ? 12.0f : 8.0f;
  l.knob = l.wide ? 46.0f : 30.0f;
  const float e = l.wide ? 40.0f : 0.0f, kh = l.wide ? 44.0f : 30.0f;
  l.button = l.wide ? 108.0f : 60.0f;
  const float left = rect.Min.x + m, right = rect.Max.x - m, top = rect.Min.y + m, bottom = rect.Max.y - m;
  const float W = right - left;
  // The wide column takes 26 % of the inner width within limits: a panel 1000 wide has 976 inside
  // and gives about 254.
  const float nw = l.wide ? std::clamp(0.26f * W, 210.0f, 300.0f) : 124.0f;
  const float well_top = bottom - (l.knob + 34) - e - 12;
  l.well = ImRect(left, well_top, right, bottom);
  l.row = ImRect(left, well_top - 28, right, well_top - 6);
  l.keys = ImRect(left, l.row.Min.y - 6 - kh, right, l.row.Min.y - 6);
  l.picture = ImRect(left, top, right - nw - 6, l.keys.Min.y - 6);
  l.column = ImRect(right - nw, top, right, l.keys.Min.y - 6);
  // Twelve points are held back for the gaps around the two switches; key_row places them 9 and 12
  // plus one button width after this position, so these numbers must change together. With a wide
  // panel of 1000, keys_end is 760 and each key takes about 62.3.
  l.keys_end = right - 2 * l.button - 12;
  l.key_w = (l.keys_end - left) / 12;
  return l;
}

// Skips to the first index that holds, then walks to the first that does not: for no, yes, yes,
// no, yes it yields (1, 3) and (4, 5). The output is cleared first, and n of 0 leaves it empty.
// The predicate is asked twice about the first index of a stretch, so its answer must not change
// between calls.
void runs(size_t n, const std::function<bool(size_t)>& holds, std::vector<std::pair<size_t, size_t>>& out) {
  out.clear();
  size_t i = 0;
  while (i < n) {
    if (!holds(i)) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && holds(j)) ++j;
    out.emplace_back(i, j);
    i = j;
  }
}

std::string note_name(int note) {
  const int pc = pclass(note);
  // Floor keeps the octave right below zero, where integer division would round toward zero: -1
  // becomes B in octave -2, matching the class 11 from pclass.
  return std::string(NAMES[pc]) + std::to_string(static_cast<int>(std::floor(note / 12.0)) - 1);
}

std::string signed_tenths(float v) { return tenths(v); }

// Any value other than 0 and 1 goes to on, so the cycle always returns to one of the three known
// states.
uint8_t next_state(uint8_t state) { return state == 1 ? 0 : state == 0 ? 2 : 1; }

void step_readout(Display& d, bool voiced, float m0, float m1, float m6, float dt) {
  if (voiced) {
    // Cents are measured from the target when there is one, otherwise from the nearest semitone. A
    // sung 60.3 against a target of 60 reads as 30 cents.
    const float note = m1 > 1 ? m1 : static_cast<float>(rnd(m0));
    d.note = note;
    const float cents = (m0 - note) * 100;
    // While the readout is still showing, cents ease toward the new value, about 23 % of the way
    // per frame at 60 frames a second. After a pause the value is set at once, so that nothing
    // drifts in from the previous phrase. This test must precede the renewal of the hold below.
    if (d.hold > 0)
      d.cents += std::min(14 * dt, 1.0f) * (cents - d.cents);
    else
      d.cents = cents;
    d.move = m6;
    d.hold = 0.45f;
  } else {
    // Note, cents and move are left untouched while the 0.45 s run out; the column turns to its
    // dash only when the hold reaches zero.
    d.hold = std::max(d.hold - dt, 0.0f);
  }
}

namespace {

// Sends a whole note mask with its key and scale, leaving the project's key.
void send_mask(const Fx& fx, const dsp::tune::NoteMask& values, unsigned key, unsigned scale) {
  // Everything goes out in one object, so the mask travels together with the key and scale it
  // belongs to, and following the project is switched off in the same step.
  json::Value v = json::Value::object();
  v["follow_project"] = 0;
  v["key"] = key;
  v["scale"] = scale;
  for (size_t i = 0; i < 12; ++i) v[std::string(dsp::tune::NOTE_PARAMS[i])] = values[i];
  param::send_json(fx.host, v, std::nullopt);
}

// Row B: the twelve keys, each on, off or bypassed, with the hard-tune and MIDI switches.
void key_row(const Fx& fx, ui::Ui& ui, const TuneLayout& l, const model::Plugin& snapshot, const dsp::FxTap* tap,
             const dsp::tune::NoteMask& mask, unsigned k, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  // Same test as in the NOTE column, so keys and readout agree on when a voice is present. The
  // value -1 below matches no key and leaves the marks off.
  const bool voiced = tap && tap->meter(3) > 0.5f && tap->meter(0) > 0;
  const int sung = voiced ? pclass(rnd(tap->meter(0))) : -1;
  const int target = voiced && tap->meter(1) > 1 ? pclass(rnd(tap->meter(1))) : -1;
  // The meter carries a bit set in a float, one bit per pitch class: 145 is 1 + 16 + 128 and marks
  // keys 0, 4 and 7, which are C, E and G. Negative values are raised to 0 first, because
  // converting them to unsigned is undefined.
  const unsigned held = tap ? static_cast<unsigned>(std::max(tap->meter(8), 0.0f)) : 0u;
  const ImRect& B = l.keys;
  for (int i = 0; i < 12; ++i) {
    const float x = B.Min.x + static_cast<float>(i) * l.key_w;
    // Each key is drawn 3 narrower than its pitch, which makes the gap between neighbours.
    const ImRect key(x, B.Min.y, x + l.key_w - 3, B.Max.y);
    const ui::Response r = ui::interact(ui, key, ui.make_id("tune_note", snapshot.id, i), ui::CLICK);
    const uint8_t st = mask[i];
    const bool tonic = i == static_cast<int>(k);
    const theme::Rgba base = black(i) ? rgb(0x1A, 0x1C, 0x20) : rgb(0x2A, 0x2E, 0x33);
    theme::Rgba fill = st == 0 ? WELL : st == 2 ? base : theme::toward(base, accent, tonic ? 0.42f : 0.26f);
    if (r.hovered) fill = theme::toward(fill, WHITE, 0.07f);
    p->AddRectFilled(key.Min, key.Max, theme::to_im(fill), 3);
    if (st == 2) {
      p->PushClipRect(ImVec2(key.Min.x + 1, key.Min.y + 1), ImVec2(key.Max.x - 1, key.Max.y - 1), true);
      const float h = key.GetHeight();
      // The lines start one key height to the left so that the slanted pattern also fills the left
      // corner; the clip rectangle trims both ends.
      for (float hx = key.Min.x - h; hx < key.Max.x; hx += 7)
        p->AddLine(ImVec2(hx, key.Max.y), ImVec2(hx + h, key.Min.y), theme::to_im(theme::alpha(GREY, 127 / 255.0f)), 1);
      p->PopClipRect();
    }
    if (i == target)
      kit::outline(p, ImVec2(key.Min.x + 1, key.Min.y + 1), ImVec2(key.Max.x - 1, key.Max.y - 1), theme::to_im(WHITE), 2, 2);
    else
      kit::outline(p, ImVec2(key.Min.x + 0.5f, key.Min.y + 0.5f), ImVec2(key.Max.x - 0.5f, key.Max.y - 0.5f),
                   theme::to_im(st == 1 ? theme::toward(EDGE, accent, 0.6f) : EDGE), 2.5f);
    const theme::Rgba label = st == 1 ? theme::toward(accent, WHITE, 0.45f) : st == 2 ? LEGEND : GREY;
    const float kcx = key.GetCenter().x;
    const std::string_view word = st == 2 ? "BYPASS" : st == 1 ? (tonic ? "ROOT" : "ON") : "OFF";
    if (l.wide) {
      widgets::text(ui.cx, p, ImVec2(kcx, key.GetCenter().y - 5), CENTRE, NAMES[i], 12.5f, label);
      widgets::caps(ui.cx, p, ImVec2(kcx, key.Max.y - 9), CENTRE, word, theme::alpha(label, 191 / 255.0f));
    } else {
      widgets::text(ui.cx, p, key.GetCenter(), CENTRE, NAMES[i], 10.5f, label);
      if (st == 1 && tonic) p->AddCircleFilled(ImVec2(kcx, key.Max.y - 4.5f), 1.5f, theme::to_im(label));
    }
    if (i == sung)
      p->AddRectFilled(ImVec2(key.Min.x + 3, key.Min.y + 2), ImVec2(key.Max.x - 3, key.Min.y + 4.5f), theme::to_im(SUNG), 1);
    if ((held >> i) & 1u)
      p->AddRectFilled(ImVec2(key.Min.x + 3, key.Max.y - 4.5f), ImVec2(key.Max.x - 3, key.Max.y - 2), theme::to_im(MIDI), 1);
    if (r.hovered)  // the text is made only when it can show
      ui::tooltip(ui, r,
                  std::string(NAMES[i]) + ": " + (st == 0 ? "off" : st == 1 ? "on" : "bypass") +
                      ". Click to switch between on (a target), off, and bypass (left as sung).");
    if (r.clicked) {
      // The edit starts from the mask as resolved and shown, not from the stored note values.
      // Clicking an active D in a scale turns only D off, and the other eleven notes go along
      // unchanged under the custom scale.
      dsp::tune::NoteMask next = mask;
      next[i] = next_state(mask[i]);
      send_mask(fx, next, k, dsp::tune::CUSTOM);
    }
  }
  param::toggle_param(fx.host, ui, ImRect(l.keys_end + 9, B.Min.y, l.keys_end + 9 + l.button, B.Max.y),
                      tune("hard_tune"), l.wide ? "HARD TUNE" : "HARD", RED);
  param::toggle_param(fx.host, ui, ImRect(l.keys_end + 12 + l.button, B.Min.y, B.Max.x, B.Max.y),
                      tune("midi_target"), l.wide ? "MIDI TARGET" : "MIDI", MIDI);
}

// The well: the knobs and, in the wide form, the fields.
void well(const Fx& fx, ui::Ui& ui, const TuneLayout& l, theme::Rgba accent) {
  ImDrawList* p = ui.painter;
  // Hard tune greys four of the knobs and replaces their texts with fixed ones. Only the display
  // is affected: the knobs stay bound to their parameters. Formant keeps its accent and its real
  // value.
  const bool hard = fx.host.model(tune("hard_tune")) > 0.5;
  const ImRect& W = l.well;
  p->AddRectFilled(W.Min, W.Max, theme::to_im(rgb(0x20, 0x23, 0x27)), 4);
  kit::outline(p, ImVec2(W.Min.x + 0.5f, W.Min.y + 0.5f), ImVec2(W.Max.x - 0.5f, W.Max.y - 0.5f), theme::to_im(EDGE), 3.5f);
  const float pitch = std::min(W.GetWidth() / 5, l.knob + 96);
  const float ky = W.Min.y + 10 + l.knob / 2;
  // Centres the five knobs as a group: knob 2 sits on the middle of the well, and with a pitch of
  // 142 knob 0 lies 284 to its left.
  const auto kx = [&](int j) { return W.GetCenter().x - 2.5f * pitch + (static_cast<float>(j) + 0.5f) * pitch; };
  const theme::Rgba kc = hard ? GREY : accent;
  param::knob_fmt(
      fx.host, ui, tune("speed_ms"), "RETUNE SPEED", kc,
      [hard](double v) { return hard || v < 0.05 ? std::string("0 ms") : kit::show(kit::Fmt::Ms, v); }, kx(0),
      ky, l.knob);
  param::knob_fmt(
      fx.host, ui, tune("humanize"), "HUMANIZE", kc,
      [hard](double v) { return hard ? std::string("0 %") : kit::show(kit::Fmt::Percent, v); }, kx(1), ky,
      l.knob);
  param::knob_fmt(
      fx.host, ui, tune("vibrato"), "VIBRATO", kc,
      [hard](double v) {
        // The ends of the range are named in words, with half a percent of tolerance at each, so
        // values that would round to 100 % or 0 % already read as keep or flat.
        return hard        ? std::string("0 %")
               : v > 0.995 ? std::string("keep")
               : v < 0.005 ? std::string("flat")
                           : kit::show(kit::Fmt::Percent, v);
      },
      kx(2), ky, l.knob);
  param::knob_fmt(
      fx.host, ui, tune("formant"), "FORMANT", accent,
      [](double v) { return kit::show(kit::Fmt::Semitones, v); }, kx(3), ky, l.knob);
  param::knob_fmt(
      fx.host, ui, tune("amount"), "AMOUNT", kc,
      [hard](double v) { return hard ? std::string("100 %") : kit::show(kit::Fmt::Percent, v); }, kx(4), ky,
      l.knob);
  if (l.wide) {
    // Eleven fields of one slot and a switch of 1.4 slots make 12.4, after 12 of margin on each
    // side. Adding a field means changing this divisor, the loop bound and the switch's offset
    // along with the table.
    const float slot = (W.GetWidth() - 24) / 12.4f;
    const struct {
      dsp::ParamRef param;
      std::string_view caption;
      kit::Fmt kind;
    } fields[] = {{tune("tolerance"), "TOLERANCE", kit::Fmt::Cents},
                  {tune("transpose"), "TRANSPOSE", kit::Fmt::Semitones},
                  {tune("fine"), "FINE", kit::Fmt::Cents},
                  {tune("reference_hz"), "REFERENCE", kit::Fmt::Hz},
                  {tune("vib_depth"), "ADD VIBRATO", kit::Fmt::Cents},
                  {tune("vib_rate_hz"), "VIB RATE", kit::Fmt::Hz},
                  {tune("vib_delay_ms"), "VIB ONSET", kit::Fmt::Ms},
                  {tune("range_low"), "LOWEST", kit::Fmt::Note},
                  {tune("range_high"), "HIGHEST", kit::Fmt::Note},
                  {tune("mix"), "MIX", kit::Fmt::Percent},
                  {tune("output_db"), "OUTPUT", kit::Fmt::Db}};
    for (int i = 0; i < 11; ++i) {
      const float fx0 = W.Min.x + 12 + static_cast<float>(i) * slot;
      ImRect r(fx0, W.Max.y - 42, fx0 + slot - 6, W.Max.y - 10);
      param::field_param(fx.host, ui, r, fields[i].param, fields[i].caption, fields[i].kind);
    }
    const float tx = W.Min.x + 12 + 11 * slot;
    param::toggle_param(fx.host, ui, ImRect(tx, W.Max.y - 30, tx + 1.4f * slot - 6, W.Max.y - 10),
                        tune("formant_follow"), "Formant follows pitch", accent);
  }
}

}  // namespace

void tune_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, FxView& view) {
  const dsp::FxTap* tap = view.tap.get();
  const TuneLayout l = tune_layout(rect);
  const theme::Rgba accent = accent_of(snapshot, ACCENT);
  const std::string_view pk = fx.project ? std::string_view(fx.project->key) : std::string_view();
  const std::string_view ps = fx.project ? std::string_view(fx.project->scale) : std::string_view();
  // The project the processor reads from the same map, so that the keys show what it aims at.
  const auto project = dsp::tune::project_of(snapshot.params, pk, ps);
  const dsp::tune::NoteMask mask = dsp::tune::resolve_mask(snapshot.params, project);
  const dsp::tune::KeyScale ks = dsp::tune::resolve_key(snapshot.params, project);
  const unsigned k = ks.key, sc = ks.scale;

  // Display, with its memory in the effect-panel view and its histories in reused buffers.
  Display d{view.slots[0], view.slots[1], view.slots[2], view.slots[3], view.slots[4], view.slots[5]};
  // Sample count of each history, fixed by the layout and not by how much data has arrived.
  const size_t n = l.wide ? 900 : 480;
  const ImGuiID sid = ui.make_id("tune_scr", snapshot.id);
  vr::Scratch s = vr::scratch_take(ui.cx, sid);
  if (tap && tap->rings().size() >= 3) {
    vr::hist_into(tap->ring(0), n, s.a);
    vr::hist_into(tap->ring(1), n, s.b);
    vr::hist_into(tap->ring(2), n, s.c);
  } else {
    // Zeros read as no pitch throughout the drawing, so a missing tap shows an empty picture
    // without special handling there.
    s.a.assign(n, 0.0f), s.b.assign(n, 0.0f), s.c.assign(n, 0.0f);
  }
  display(fx, ui, l, snapshot, tap, d, k, mask, Bufs{s.a, s.b, s.c}, accent);
  // Handed back only after drawing, because the picture works on references into these buffers.
  vr::scratch_put(ui.cx, sid, std::move(s));
  view.slots[0] = d.centre, view.slots[1] = d.span, view.slots[2] = d.note;
  view.slots[3] = d.cents, view.slots[4] = d.move, view.slots[5] = d.hold;

  key_row(fx, ui, l, snapshot, tap, mask, k, accent);

  // Row A.
  const ImRect& A = l.row;
  // One unit of width. The factors below add up to 10 in the wide form (2 + 1.2 + 2.6 + 1.8 + 2.4)
  // and 9.2 in the narrow one, and the 20 covers four gaps of 5, so a changed factor needs a
  // changed divisor.
  const float u = (A.GetWidth() - 20) / (l.wide ? 10.0f : 9.2f);
  float x = A.Min.x;
  // Each call moves x along, so the order of the controls in the code is their order on screen,
  // and each control must call it exactly once per frame.
  const auto next = [&](float width) {
    const ImRect r(x, A.Min.y, x + width, A.Max.y);
    x += width + 5;
    return r;
  };
  constexpr auto& MODES = dsp::tune::MODE_LABELS;
  if (const auto pick =
          kit::segmented(ui, next(2 * u), ui.make_id("seg", "plugin", "mode"), MODES,
                         static_cast<size_t>(std::max(rnd(fx.host.model(tune("mode"))), 0)), GREEN))
    fx.host.send(tune("mode"), static_cast<double>(*pick), std::nullopt);
  if (const auto pick = kit::dropdown(ui, next(1.2f * u), ui.make_id("tune_key", snapshot.id), NAMES, k)) {
    json::Value v = json::Value::object();
    // The scale in force is sent with the picked key. When the project was being followed, the
    // panel thus leaves it with the scale that was showing and not with an older stored one.
    v["follow_project"] = 0, v["key"] = *pick, v["scale"] = sc;
    param::send_json(fx.host, v, std::nullopt);
  }
  if (const auto pick = kit::dropdown(ui, next((l.wide ? 2.6f : 2.2f) * u), ui.make_id("tune_scale", snapshot.id),
                                      SCALES, sc)) {
    // Choosing the custom scale by hand stores the current mask as its starting point, so the keys
    // keep the states they had.
    if (*pick == dsp::tune::CUSTOM) {
      send_mask(fx, mask, k, dsp::tune::CUSTOM);
    } else {
      json::Value v = json::Value::object();
      v["follow_project"] = 0, v["key"] = k, v["scale"] = *pick;
      param::send_json(fx.host, v, std::nullopt);
    }
  }
  const bool follow = fx.host.model(tune("follow_project")) > 0.5;
  const ui::Response fr = kit::toggle(ui, next(1.8f * u), ui.make_id("tune_follow", snapshot.id),
                                      l.wide ? "Follow project" : "Project key", follow, accent);
  if (fr.hovered) ui::tooltip(ui, fr, "Use the project's key and scale (" + std::string(pk) + " " + std::string(ps) + ")");
  if (fr.clicked) {
    json::Value v = json::Value::object();
    // Only the flag is sent; the plugin's own key and scale are not part of this message.
    v["follow_project"] = follow ? 0 : 1;
    param::send_json(fx.host, v, std::nullopt);
  }
  // The model value is rounded and held within 0 to 3 before it serves as an index into the
  // labels.
  if (const auto pick =
          kit::dropdown(ui, next((l.wide ? 2.4f : 2.0f) * u), ui.make_id("tune_voice", snapshot.id), VOICES,
                        static_cast<size_t>(std::clamp(rnd(fx.host.model(tune("voice"))), 0, 3)))) {
    json::Value v = json::Value::object();
    v["voice"] = *pick;
    param::send_json(fx.host, v, std::nullopt);
  }

  well(fx, ui, l, accent);
}

}  // namespace plenvor::panels::fx::tune
