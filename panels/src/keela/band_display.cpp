/*
 * Turns the vocoder's tap into smoothed band levels, lamps and note readings, and paints them.
 * Each frame, update reads the tap's rings and meters, moves the levels kept in KeelaMemory toward
 * the new ones and answers the rest as a Meters value. The painting functions only read those two,
 * so update has to run before them for the picture to be current. The display places both halves
 * on one logarithmic frequency axis through Graph and freq_x, and the note grid gets its key from
 * in_key.
 */
#include "keela/band_display.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>

#include "keela/routines.h"
#include "kit/pixel_grid.h"
#include "theme/colour.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::keela {

namespace {

using theme::rgb;
using theme::Rgba;
using widgets::Align;

// Meter slots of the vocoder's tap.
constexpr size_t SLOT_BANDS = 0, SLOT_SUNG = 1, SLOT_LOWEST = 2, SLOT_CLASSES = 3, SLOT_CONSONANT = 4,
                 SLOT_GATE = 7;
constexpr size_t RING_VOICE = 0, RING_SHAPED = 1;

constexpr Rgba DIM = rgb(0x56, 0x61, 0x76);
constexpr Rgba VOICE = rgb(0xB9, 0xC4, 0xD8);
constexpr Rgba PINK = rgb(0xEE, 0x8F, 0xC6);
constexpr Rgba CENTRE = rgb(0x2A, 0x36, 0x4D);
constexpr Rgba EDGE = rgb(0x1A, 0x22, 0x33);
constexpr Rgba GRID{0x15, 0x1B, 0x29, 0xCC};
constexpr Rgba VOICE_CAPTION{0x81, 0x89, 0x97, 0xB2};
constexpr Rgba SHAPED_CAPTION{0xC4, 0x61, 0xC0, 0xE5};
constexpr Rgba GATE = rgb(0x58, 0xB9, 0x8A);
constexpr Rgba CONSONANT = rgb(0x6F, 0xE3, 0xCC);
constexpr Rgba BASE = rgb(0x07, 0x0A, 0x12);
constexpr Rgba IN_KEY_FILL = rgb(0x12, 0x19, 0x29);
constexpr Rgba NOTE_TEXT = rgb(0x8C, 0x97, 0xAB);

constexpr const char* SHARPS[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Scale intervals above the tonic, by index.
constexpr std::initializer_list<int> SCALES[13] = {
    {0, 2, 4, 5, 7, 9, 11},  {0, 2, 3, 5, 7, 8, 10}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    {0, 2, 3, 5, 7, 9, 10},  {0, 1, 3, 5, 7, 8, 10}, {0, 2, 4, 6, 7, 9, 11},
    {0, 2, 4, 5, 7, 9, 10},  {0, 1, 3, 5, 6, 8, 10}, {0, 2, 4, 7, 9},
    {0, 3, 5, 7, 10},        {0, 3, 5, 6, 7, 10},    {0, 2, 3, 5, 7, 8, 11},
    {0, 2, 3, 5, 7, 9, 11},
};

// A stored level follows a higher one at once and falls toward a lower one by min(14 dt, 1).
void follow(float& stored, float v, float dt) {
  if (v > stored) {
    stored = v;
  } else {
    stored += (v - stored) * std::min(14.0f * dt, 1.0f);
  }
}

ImU32 im(Rgba c) { return theme::to_im(c); }

// Rounds down, so 0.5 gives 127. Only the top is capped, so `f` must not be negative.
uint8_t opacity(float f) { return static_cast<uint8_t>(std::min(255.0f, std::floor(f * 255.0f))); }

// Right-aligns the caption at `right` and puts the dot 7 px to its left, outside the rectangle it
// answers. A caller that sets another lamp further left must leave room for that dot.
ImRect lamp(ui::Ui& ui, float right, float y, const char* caption, bool lit, Rgba on) {
  const ImRect r = label(ui.cx, ui.painter, {Align::End, Align::Centre}, caption, lit ? on : DIM, ImVec2(right, y));
  ui.painter->AddCircleFilled(ImVec2(r.Min.x - 7, y), 2.5f, im(lit ? on : CENTRE), 12);
  return r;
}

}  // namespace

size_t band_count(const dsp::FxTap* tap, double bands_param) {
  if (tap) {
    const float n = tap->meter(SLOT_BANDS);
    // A NaN fails this test too and falls through to the parameter. A count of 40 is cut to 32,
    // the size of the level arrays.
    if (n >= 8) return std::min(static_cast<size_t>(n), MAX_BANDS);
  }
  const double b = std::isfinite(bands_param) ? std::round(bands_param) : 8;
  return static_cast<size_t>(std::clamp(b, 8.0, static_cast<double>(MAX_BANDS)));
}

Meters update(KeelaMemory& memory, const dsp::FxTap* tap, size_t bands, float dt) {
  dt = std::clamp(dt, 0.0f, 0.1f);
  bands = std::min(bands, MAX_BANDS);
  Meters m;
  if (tap && tap->rings().size() >= 2) {
    // The voice levels must be taken from the scratch storage before the next read, which fills
    // the same storage again.
    frames(tap->ring(RING_VOICE), 1, memory.scratch);
    for (size_t i = 0; i < bands; ++i) follow(memory.voice[i], lev(memory.scratch[i]), dt);
    frames(tap->ring(RING_SHAPED), 21, memory.scratch);
    const std::span<const float> all(memory.scratch);
    // Frame 20 is the newest of the 21 read, and it drives the smoothed output level.
    for (size_t i = 0; i < bands; ++i) follow(memory.shaped[i], lev(all[20 * FRAME + i]), dt);
    for (size_t row = 1; row <= 5; ++row) {
      // Rows 1 to 5 take frames 16, 12, 8, 4 and 0. That is why 21 frames are read: the oldest
      // echo needs frame 0. Echoes are copied unsmoothed.
      const size_t frame = 20 - 4 * row;
      for (size_t i = 0; i < bands; ++i) m.echo[row - 1][i] = lev(all[frame * FRAME + i]);
    }
  }
  const float sung = tap ? tap->meter(SLOT_SUNG) : 0.0f;
  if (sung > 1) {
    memory.sung = sung;
    memory.sung_hold = 0.5f;
    m.sung = sung;
  } else {
    // After the singing stops, the last note stays shown until half a second of frame time has
    // been used up. A new note refills the hold.
    memory.sung_hold = std::max(memory.sung_hold - dt, 0.0f);
    if (memory.sung_hold > 0) m.sung = memory.sung;
  }
  if (tap) {
    m.gate_open = tap->meter(SLOT_GATE) > 0.5f;
    // Uses the gate flag set just above, so the consonant lamp is never lit while the gate is
    // closed.
    m.consonant = tap->meter(SLOT_CONSONANT) > 0.4f && m.gate_open;
    const float classes = tap->meter(SLOT_CLASSES);
    // The float carries a 12-bit mask, so valid values lie below 4096: 145 = 1 + 16 + 128 means C,
    // E and G. Anything else, NaN included, counts as no notes.
    m.classes = classes > 0 && classes < 4096 ? static_cast<uint32_t>(classes) : 0;
    m.lowest = tap->meter(SLOT_LOWEST);
  }
  return m;
}

void readouts(ui::Ui& ui, const Meters& m, bool sidechain, float right, float y) {
  float x = right;
  // Paints a note, then its caption to the left, and moves `x` on for the next item. When PLAYS is
  // left out, SUNG takes its place at the right edge.
  const auto item = [&](float note, Rgba colour, const char* caption) {
    const ImRect n = widgets::num(ui.cx, ui.painter, ImVec2(x, y), {Align::End, Align::Centre}, note_name(note), 12,
                                  colour);
    const ImRect c = label(ui.cx, ui.painter, {Align::End, Align::Centre}, caption, DIM, ImVec2(n.Min.x - 6, y));
    x = c.Min.x - 16;
  };
  if (m.lowest > 1 && !sidechain) item(m.lowest, PINK, "PLAYS");
  if (m.sung) item(*m.sung, VOICE, "SUNG");
}

Graph graph_of(const ImRect& box) {
  Graph g;
  g.gl = box.Min.x + 12;
  g.gr = box.Max.x - 12;
  g.gt = box.Min.y + 8;
  g.gb = box.Max.y - 16;
  // The centre line sits 44% of the way down, on a half pixel so that a one-pixel line stays
  // sharp. For a box from y 0 to 200, gt is 8, gb is 184 and s is 85.5, with 77.5 above and 98.5
  // below.
  g.s = std::round(g.gt + 0.44f * (g.gb - g.gt)) + 0.5f;
  g.hu = g.s - g.gt;
  g.hl = g.gb - g.s;
  return g;
}

float freq_x(const Graph& g, double f, double fl, double fh) {
  // `fl` and `fh` must be positive and different. The clamp matters for formant shifts: with 16
  // bands from 80 to 12000 Hz, an octave up moves the top band from 0.97 to about 1.11, which is
  // held at 1.08.
  const double t = std::clamp(std::log(f / fl) / std::log(fh / fl), -0.08, 1.08);
  return g.gl + (g.gr - g.gl) * static_cast<float>(t);
}

std::vector<double> grid_lines(double fl, double fh) {
  std::vector<double> out;
  for (const double f : {100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0})
    if (f > fl * 1.05 && f < fh * 0.95) out.push_back(f);
  return out;
}

// A silent band still shows a bar 1 px high, and a full one stops 3 px below the graph's top.
float voice_top(const Graph& g, float v) { return g.s - 1 - std::max(v * (g.hu - 4), 1.0f); }

void display(ui::Ui& ui, const ImRect& box, const KeelaMemory& memory, const Meters& m, const DisplayInput& in) {
  ImDrawList* p = ui.painter;
  // The clip keeps bars pushed past the graph's sides off the box's outline. It must be popped
  // before returning.
  p->PushClipRect(ImVec2(box.Min.x + 1, box.Min.y + 1), ImVec2(box.Max.x - 1, box.Max.y - 1), true);
  const Graph g = graph_of(box);
  const double fl = in.low_hz, fh = in.high_hz;
  for (const double f : grid_lines(fl, fh)) {
    const float x = std::round(freq_x(g, f, fl, fh)) + 0.5f;
    kit::line(p, ImVec2(x, g.gt), ImVec2(x, g.gb), im(GRID));
    const std::string text = f < 1000 ? std::to_string(static_cast<int>(f)) : std::to_string(static_cast<int>(f / 1000)) + "k";
    widgets::num(ui.cx, p, ImVec2(x, box.Max.y - 8), {Align::Centre, Align::Centre}, text, 8, DIM);
  }

  const size_t n = std::min(in.bands, MAX_BANDS);
  const float w = std::max((g.gr - g.gl) / static_cast<float>(n) - 2, 2.0f);
  // The formant is in semitones, so 12 doubles the frequency. It moves only the lower bars; the
  // voice bars stay at their bands' own centres.
  const double shift = std::exp2(in.formant / 12);
  for (size_t i = 0; i < n; ++i) {
    // Band centres are evenly spaced on the logarithmic axis: with 8 bands from 80 to 12000 Hz the
    // first lies near 109 Hz.
    const double fc = fl * std::pow(fh / fl, (static_cast<double>(i) + 0.5) / static_cast<double>(n));
    const Rgba colour = run_color(static_cast<float>(i) / static_cast<float>(std::max<size_t>(n - 1, 1)));
    const float vx = freq_x(g, fc, fl, fh);
    const float v = memory.voice[i];
    p->AddRectFilled(ImVec2(vx - w / 2, voice_top(g, v)), ImVec2(vx + w / 2, g.s - 1),
                     im(at_opacity(VOICE, opacity(0.3f + 0.55f * v))), 1);
    const float sx = freq_x(g, fc * shift, fl, fh);
    // Oldest first, so newer echoes lie on top. Each older row starts 7% of the lower half further
    // down and is fainter, from alpha 21 for row 1 to 9 for row 5. A full row 5 ends at about 97%
    // of the lower half.
    for (size_t k = 5; k >= 1; --k) {
      const float h = 0.62f * g.hl * m.echo[k - 1][i];
      if (h <= 1.5f) continue;
      const float top = g.s + 1 + 0.07f * static_cast<float>(k) * g.hl;
      p->AddRectFilled(ImVec2(sx - w / 2, top), ImVec2(sx + w / 2, top + h),
                       im(at_opacity(colour, static_cast<uint8_t>(9 + 3 * (5 - k)))), 1);
    }
    const float o = memory.shaped[i];
    const float h = 0.62f * g.hl * o;
    if (h > 0.5f)
      p->AddRectFilled(ImVec2(sx - w / 2, g.s + 1), ImVec2(sx + w / 2, g.s + 1 + h),
                       im(at_opacity(colour, opacity(0.55f + 0.45f * o))), 1);
  }

  kit::line(p, ImVec2(box.Min.x, g.s), ImVec2(box.Max.x, g.s), im(CENTRE));
  label(ui.cx, p, {Align::Start, Align::Centre}, "VOICE", VOICE_CAPTION, ImVec2(g.gl, box.Min.y + 14));
  label(ui.cx, p, {Align::Start, Align::Centre}, in.sidechain ? "CARRIER INPUT, SHAPED" : "SYNTH, SHAPED",
        SHAPED_CAPTION, ImVec2(g.gl, box.Max.y - 26));
  const ImRect gate = lamp(ui, g.gr, box.Min.y + 14, "GATE OPEN", m.gate_open, GATE);
  lamp(ui, gate.Min.x - 22, box.Min.y + 14, "CONSONANT", m.consonant, CONSONANT);
  p->PopClipRect();
}

// Key and scale are clamped to their tables. Key 9 with scale 1 gives pitch classes 9, 11, 0, 2,
// 4, 5 and 7, the notes of A minor.
uint32_t in_key(int key, int scale) {
  uint32_t out = 0;
  for (const int i : SCALES[std::clamp(scale, 0, 12)]) out |= 1u << ((std::clamp(key, 0, 11) + i) % 12);
  return out;
}

void note_grid(ui::Ui& ui, const ImRect& box, float x0, float right, int key, int scale, bool open,
               bool sidechain, const Meters& m) {
  ImDrawList* p = ui.painter;
  label(ui.cx, p, {Align::Start, Align::Start}, open ? "NOTES" : "NOTES IN KEY", DIM, ImVec2(x0, box.Min.y + 6));
  const float y0 = box.Min.y + 18;
  const float cw = (right - x0) / 3, rh = std::min((box.Max.y - y0) / 4, 34.0f);
  const uint32_t scale_bits = in_key(key, scale);
  // Rounds to the nearest semitone, so 60.4 gives class 0. Adding 12 before the second remainder
  // keeps negative notes in 0..11, and -1 matches no cell.
  const int sung_pc = m.sung ? ((static_cast<int>(std::lround(*m.sung)) % 12) + 12) % 12 : -1;
  for (int j = 0; j < 12; ++j) {
    // Cells start at the tonic and climb by semitones. The key is used unclamped here, so it must
    // not be negative.
    const int pc = (key + j) % 12;
    const ImVec2 at(x0 + static_cast<float>(j % 3) * cw, y0 + static_cast<float>(j / 3) * rh);
    const ImRect cell(at, ImVec2(at.x + cw - 4, at.y + rh - 4));
    const bool inside = (scale_bits >> pc & 1) || open;
    // With a sidechain carrier no cell lights up; the mark for the sung note is still painted.
    const bool lit = (m.classes >> pc & 1) && !sidechain;
    const Rgba c = run_color(static_cast<float>(j) / 11);
    p->AddRectFilled(cell.Min, cell.Max, im(lit ? at_opacity(c, 216) : inside ? IN_KEY_FILL : BASE), 3);
    kit::outline(p, ImVec2(cell.Min.x + 0.5f, cell.Min.y + 0.5f), ImVec2(cell.Max.x - 0.5f, cell.Max.y - 0.5f),
                 im(lit ? c : inside ? CENTRE : EDGE), 3);
    widgets::text(ui.cx, p, cell.GetCenter(), {Align::Centre, Align::Centre}, SHARPS[pc], 11,
                  lit ? BASE : inside ? NOTE_TEXT : DIM);
    if (sung_pc == pc)
      p->AddRectFilled(ImVec2(cell.Min.x + 4, cell.Min.y + 2), ImVec2(cell.Max.x - 4, cell.Min.y + 4), im(VOICE), 1);
  }
}

}  // namespace plenvor::panels::keela
