// The pattern card's sequencer view.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dsp/tap.h"
#include "kavra/draw.h"
#include "kavra/pattern_model.h"
#include "kavra/pattern_view.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "param/drag_maps.h"

namespace plenvor::panels::kavra {

namespace {

constexpr ParamRef SEQ_ON = kp("seq_on"), LENGTH = kp("seq_length");
constexpr Rgba SHADE = theme::rgb(0x0E, 0x0B, 0x0A), GRID_LINE = theme::rgb(0x1B, 0x15, 0x12),
               ZERO_LINE = theme::rgb(0x2D, 0x24, 0x1E), BEAT_LINE = theme::rgb(0x26, 0x1E, 0x19),
               REST = theme::rgb(0x4A, 0x3D, 0x34);

struct SwitchRow {
  std::string_view caption, word;
  StepField field;
  Rgba colour;
};
// The order here sets the rows from top to bottom under the grid and the legend from left to
// right. A row's index also goes into its lamps' widget ids in switch_rows, which loops over
// exactly three rows.
constexpr SwitchRow SWITCHES[3] = {{"STEP", "on", STEP_ON, AMBER},
                                   {"ACCENT", "accent", STEP_ACCENT, FLAME},
                                   {"GLIDE", "glide", STEP_GLIDE, ORANGE}};

// What the grid and the switch rows share this frame.
struct SeqFrame {
  std::array<Step, STEPS> steps;
  int length = 16;
  int playing = -1;  // the step sounding now, or -1
  float M = 0;       // step width
};

// At a card width of 520 or less neither lamp is drawn or clickable, but the flags in `state` keep
// their values. WIDE flips its flag here, while REC goes through toggle_recording.
void header_lamps(ui::Ui& ui, const ImRect& rect, KavraUi& state) {
  const float x1 = rect.Max.x, y0 = rect.Min.y;
  if (rect.GetWidth() <= 520) return;
  const ui::Response wide = lamp(ui, ImRect(x1 - 144, y0 + 4, x1 - 80, y0 + 24), "sf_focus", "WIDE", state.seq_wide, AMBER);
  if (wide.hovered) ui::tooltip(ui, wide, "Give the sequencer the whole lower half");
  if (wide.clicked) state.seq_wide = !state.seq_wide;
  const ui::Response rec = lamp(ui, ImRect(x1 - 214, y0 + 4, x1 - 150, y0 + 24), "sf_rec", "REC", state.rec, RED);
  if (rec.hovered)
    ui::tooltip(ui, rec, "Step recording: each key you play writes the next step (from step 1), relative to the first key");
  if (rec.clicked) toggle_recording(state);
}

// Runs once a frame while recording is on and turns the tap's key meters into at most one written
// step. Without a tap both meters read as 0.
void record(host::PanelHost& host, ui::Ui& ui, const model::Plugin& snapshot, KavraUi& state, const dsp::FxTap* tap) {
  if (!state.rec) return;
  // The key contains the plug-in's id, so each plug-in keeps its own root note between frames.
  const ImGuiID key = ui.make_id("sf_rec_root", snapshot.id);
  std::optional<int32_t> root = ui.cx.memory.get<int32_t>(key);
  const float count = tap ? tap->meter(6) : 0.0f, last = tap ? tap->meter(7) : 0.0f;
  const auto wrote = record_step(state, root, count, last, pattern_length(host));
  // Stored before the early return, so a root present after record_step is kept even on a frame
  // that writes no step.
  if (root) ui.cx.memory.put(key, *root);
  if (!wrote) return;
  // `wrote->step` counts from 1 and step_param from 0, hence the subtraction. Pitch, on switch and
  // pattern length go out together in one call, so the written step also sounds and lies within
  // the length sent with it.
  param::send_values(host,
                     {{step_param(wrote->step - 1, STEP_NOTE), static_cast<double>(wrote->note)},
                      {step_param(wrote->step - 1, STEP_ON), 1.0},
                      {LENGTH, static_cast<double>(wrote->length)}},
                     std::nullopt);
}

// Draws a percentage slider whose whole width stands for the parameter's range. The fill follows
// the value drag_param returns: on a 200 px slider with a range of 0 to 1, a value of 0.25 fills
// 50 px and reads "25%".
void slider(host::PanelHost& host, ui::Ui& ui, const ImRect& r, ParamRef param, std::string_view caption) {
  const ui::Response resp = ui::interact(ui, r, ui.make_id("sf_sf", param.name()), ui::CLICK_AND_DRAG);
  const float sw = r.GetWidth();
  const dsp::ParamSpec& s = param.spec();
  const double v = param::drag_param(host, ui, resp, param,
                                     param::while_dragged(resp, [&] { return param::sf_seq_value_map(s, sw); }));
  kit::fill(ui.painter, r, 4, WELL);
  const float f = sw * static_cast<float>(std::clamp((v - s.min) / (s.max - s.min), 0.0, 1.0));
  if (f > 0) kit::fill(ui.painter, ImRect(r.Min.x, r.Min.y, r.Min.x + f, r.Max.y), 4, kavra::alpha(AMBER, 56 / 255.0f));
  const float cy = (r.Min.y + r.Max.y) / 2;
  widgets::caps(ui.cx, ui.painter, ImVec2(r.Min.x + 7, cy), AT_LEFT, caption, TEXT);
  widgets::text(ui.cx, ui.painter, ImVec2(r.Max.x - 7, cy), AT_RIGHT, kit::fixed(v * 100, 0, false) + "%", 10, BRIGHT);
}

// Lays out the rate selector, two equal sliders and the latch lamp from left to right. At a width
// of 800 the selector takes its maximum of 300, the sliders start at 310 and are (800 - 310 - 80)
// / 2 = 205 wide each, the second ends at 726 and the lamp starts at 728. A slider never gets
// narrower than 60.
void controls_row(host::PanelHost& host, ui::Ui& ui, const ImRect& c, const model::Plugin& snapshot) {
  const float y = c.Min.y, w = c.GetWidth();
  const float right = c.Min.x + std::min(0.42f * w, 300.0f);
  if (const auto picked = seg(ui, ImRect(c.Min.x, y, right, y + 22), "sf_seq_rate", STEP_RATES,
                              static_cast<size_t>(whole(host.model(kp("seq_rate")), 0, 6))))
    sset(host, kp("seq_rate"), static_cast<double>(*picked));
  const float xs = right + 10, sw = std::max((c.Max.x - xs - 80) / 2, 60.0f);
  slider(host, ui, ImRect(xs, y, xs + sw, y + 22), kp("seq_gate"), "GATE");
  slider(host, ui, ImRect(xs + sw + 6, y, xs + 2 * sw + 6, y + 22), kp("seq_swing"), "SWING");
  slamp(host, ui, ImRect(c.Max.x - 72, y, c.Max.x, y + 22), snapshot, kp("seq_latch"), "LATCH", AMBER);
}

void grid_ground(ImDrawList* p, const ImRect& g, const PitchScale& s, float M) {
  kit::fill(p, g, 5, WELL);
  // Shades the second and fourth group of four columns, so the beats can be told apart without
  // counting steps.
  p->AddRectFilled(ImVec2(g.Min.x + 4 * M, g.Min.y + 1), ImVec2(g.Min.x + 8 * M, g.Max.y - 1), im(SHADE));
  p->AddRectFilled(ImVec2(g.Min.x + 12 * M, g.Min.y + 1), ImVec2(g.Min.x + 16 * M, g.Max.y - 1), im(SHADE));
  for (int n : {24, 12, -12, -24}) {
    // The lower two-octave line is drawn only when the scale's range is 24.
    if (n == -24 && s.range != 24) continue;
    p->AddLine(ImVec2(g.Min.x + 2, s.y(n)), ImVec2(g.Max.x - 2, s.y(n)), im(GRID_LINE), 1);
  }
  p->AddLine(ImVec2(g.Min.x + 2, s.zy), ImVec2(g.Max.x - 2, s.zy), im(ZERO_LINE), 1);
}

// Where an "on" step's bar sits and whether it ties or glides onward. Columns collect these so
// that pitch_grid can draw the joining lines once all bars are in place.
struct Head {
  size_t step;
  ImVec2 at;
  bool tie, glide;
};

// One step column: its drag, reset and picture; an "on" step adds its head to `heads`.
void step_column(host::PanelHost& host, ui::Ui& ui, const ImRect& g, const PitchScale& s, const SeqFrame& f,
                 size_t j, std::vector<Head>& heads) {
  const float cx0 = g.Min.x + f.M * static_cast<float>(j), cx = cx0 + f.M / 2;
  const bool playing = static_cast<int>(j) == f.playing;
  ImDrawList* p = ui.painter;
  if (playing) kit::fill(p, ImRect(cx0 + 1, g.Min.y + 2, cx0 + f.M - 1, g.Max.y - 2), 3, kavra::alpha(AMBER, 30 / 255.0f));
  if (j > 0 && j % 4 == 0) p->AddLine(ImVec2(cx0, g.Min.y + 4), ImVec2(cx0, g.Max.y - 4), im(BEAT_LINE), 1);
  const ParamRef note = step_param(j, STEP_NOTE);
  const ui::Response r = ui::interact(ui, ImRect(cx0, g.Min.y, cx0 + f.M, g.Max.y), ui.make_id("sf_step", j),
                                      ui::CLICK_AND_DRAG);
  // The bar's height and its number use the value returned here, while the on, accent, tie and
  // glide flags come from the steps read at the start of the frame.
  const double v = param::drag_param(host, ui, r, note, param::while_dragged(r, [&] {
                                       return param::sf_seq_step_map(s.cz, -s.range);
                                     }));
  if (ui::double_clicked(ui, r)) sset(host, note, 0);
  const Step& st = f.steps[j];
  const bool inside = static_cast<int>(j) < f.length;
  // The first match wins: a step past the pattern length is dim whatever its switches say, then a
  // rest, then an accent. Steps past the length can still be dragged.
  const Rgba colour = !inside ? DIM : !st.on ? REST : st.accent ? FLAME : AMBER;
  const float y = s.y(v);
  if (st.on) {
    // Leaves 4 px free on either side of the bar: a 40 px column gives a half width of 16. Narrow
    // columns still get a bar 4 px wide.
    const float hw = std::max(f.M - 8, 4.0f) / 2;
    // The pitch may lie above or below the zero line, so min and max put the edges in order. The
    // extra half pixel keeps the block from having no height at pitch 0.
    kit::fill(p, ImRect(cx - hw, std::min(y, s.zy), cx + hw, std::max(y, s.zy) + 0.5f), 2,
              kavra::alpha(colour, (playing ? 140 : 71) / 255.0f));
    if (playing) kit::fill(p, ImRect(cx - hw - 3, y - 5.5f, cx + hw + 3, y + 5.5f), 4, kavra::alpha(colour, 89 / 255.0f));
    kit::fill(p, ImRect(cx - hw, y - 2.5f, cx + hw, y + 2.5f), 2, playing ? WHITE : colour);
    const int shown = whole(v, -128, 127);
    if (inside && f.M > 22 && shown != 0)
      widgets::text(ui.cx, p, ImVec2(cx, y - 8), AT_CENTRE, std::to_string(shown), 9,
                    playing ? BRIGHT : kavra::alpha(BRIGHT, 204 / 255.0f));
    // Pushed in column order, which the neighbour test in pitch_grid relies on.
    heads.push_back({j, ImVec2(cx, y), st.tie, st.glide});
  } else {
    // A rest is a ring on the zero line whatever its stored pitch, which shows only as the number
    // painted while the column is hovered or dragged.
    p->AddCircle(ImVec2(cx, s.zy), 3, im(colour), 0, 1);
  }
  if (r.hovered || r.dragged)
    widgets::text(ui.cx, p, ImVec2(cx, g.Min.y + 9), AT_CENTRE, kit::fixed(whole(v, -128, 127), 0, true), 9.5f, BRIGHT);
  if (r.hovered) ui::tooltip(ui, r, "Drag the step's pitch (semitones from the held key) \xC2\xB7 double-click for 0");
}

// Fits the pitch scale to the steps first, since the ground and every column place themselves by
// it. The joining lines, the recording frame and the border follow, so they lie over the columns.
void pitch_grid(host::PanelHost& host, ui::Ui& ui, const ImRect& g, const SeqFrame& f, const KavraUi& state) {
  const PitchScale s = pitch_scale(f.steps, g.Min.y, g.GetHeight());
  grid_ground(ui.painter, g, s, f.M);
  std::vector<Head> heads;
  heads.reserve(STEPS);
  for (size_t j = 0; j < STEPS; ++j) step_column(host, ui, g, s, f, j, heads);
  for (size_t i = 0; i + 1 < heads.size(); ++i) {
    const Head &a = heads[i], &b = heads[i + 1];
    // `heads` skips rests, so neighbours in the list need not be neighbours in the pattern. With
    // steps 0, 1 and 3 on, 0 can join 1, but 1 never joins 3. A step with both tie and glide gets
    // the glide line, and the last step is not joined to the first.
    if (b.step != a.step + 1 || !(a.tie || a.glide)) continue;
    if (a.glide)
      ui.painter->AddLine(a.at, b.at, im(AMBER, 204), 2);
    else
      ui.painter->AddLine(a.at, b.at, im(BRIGHT, 102), 1);
  }
  if (state.rec) {
    const float x = g.Min.x + f.M * static_cast<float>(state.rec_step) + 1;
    kit::stroke_inside(ui.painter, ImRect(x, g.Min.y + 1, x + f.M - 2, g.Max.y - 1), 3, 1.5f, RED);
  }
  kit::stroke_inside(ui.painter, g, 5, 1, BORDER);
}

// Three rows of 15 px start 4 px below the grid and end 49 px below it, just above the legend.
// Each lamp's click area is the full column width, so it lines up with the step above.
void switch_rows(host::PanelHost& host, ui::Ui& ui, const ImRect& c, float bottom, const SeqFrame& f) {
  for (size_t r = 0; r < 3; ++r) {
    const SwitchRow& row = SWITCHES[r];
    const float U = bottom + 4 + 15 * static_cast<float>(r) + 7.5f;
    for (size_t k = 0; k < STEPS; ++k) {
      const float cx = c.Min.x + f.M * (static_cast<float>(k) + 0.5f);
      const ui::Response resp = ui::interact(ui, ImRect(cx - f.M / 2, U - 7.5f, cx + f.M / 2, U + 7.5f),
                                             ui.make_id("sf_lamp", r, k), ui::CLICK);
      const ParamRef param = step_param(k, row.field);
      const bool set = host.model(param) > 0.5, playing = static_cast<int>(k) == f.playing;
      // A set switch past the pattern length is painted like an unset one. The click below still
      // inverts the stored value, not the painted one.
      if (static_cast<int>(k) < f.length && set) {
        ui.painter->AddCircleFilled(ImVec2(cx, U), playing ? 7.0f : 5.0f, im(row.colour, playing ? 114 : 51));
        ui.painter->AddCircleFilled(ImVec2(cx, U), 3, im(playing ? WHITE : row.colour));
      } else {
        ui.painter->AddCircleFilled(ImVec2(cx, U), 3, im(resp.hovered ? TEXT : STEP_OFF));
      }
      if (resp.clicked) sset(host, param, set ? 0.0 : 1.0);
    }
  }
}

// Paints the colour legend from the left, then the step numbers that set the pattern length, each
// under its own column.
void legend_and_length(host::PanelHost& host, ui::Ui& ui, const ImRect& c, float bottom, const SeqFrame& f) {
  const float ly = bottom + 57;
  float x = c.Min.x, right = x;
  for (const SwitchRow& row : SWITCHES) {
    ui.painter->AddCircleFilled(ImVec2(x + 4, ly), 3, im(row.colour));
    right = widgets::caps(ui.cx, ui.painter, ImVec2(x + 11, ly), AT_LEFT, row.caption, MUTED).Max.x;
    x = right + 14;
  }
  // Counts down so that the low numbers are the ones dropped when the legend needs the room. With
  // 50 px columns and a legend ending at 170, cells must start at 204 or later: step 6 at 250
  // fits, step 5 at 200 ends the loop.
  for (int S = 16; S >= 1; --S) {
    const ImRect cell(c.Min.x + f.M * static_cast<float>(S - 1), ly - 7, c.Min.x + f.M * static_cast<float>(S), ly + 7);
    if (cell.Min.x < right + 34) break;
    const ui::Response r = ui::interact(ui, cell, ui.make_id("sf_len", S - 1), ui::CLICK);
    const Rgba colour = S == f.length ? AMBER : r.hovered ? BRIGHT : MUTED;
    widgets::text(ui.cx, ui.painter, cell.GetCenter(), AT_CENTRE, std::to_string(S), 9, colour);
    if (r.hovered) ui::tooltip(ui, r, "Click to make this the last step");
    if (r.clicked) sset(host, LENGTH, S);
  }
}

}  // namespace

// `rect` is the whole card and places only the header lamps; `c` is the content area for
// everything else. Recording and the controls run before the pattern is read into the frame that
// the grid, switches and legend share.
void sf_seq(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const ImRect& c, const model::Plugin& snapshot,
            KavraUi& state, const dsp::FxTap* tap) {
  header_lamps(ui, rect, state);
  record(host, ui, snapshot, state, tap);
  controls_row(host, ui, c, snapshot);
  // The column width is a sixteenth of the content whatever the pattern length, so a shorter
  // pattern dims columns instead of stretching them.
  SeqFrame f{read_steps(host), pattern_length(host), -1, c.GetWidth() / 16};
  // The playing step is taken only while the sequencer is switched on and meter 16 is up.
  // Otherwise it stays -1, which matches no column.
  if (tap && host.model(SEQ_ON) > 0.5 && tap->meter(16) > 0.5f) f.playing = static_cast<int>(tap->meter(5));
  // The 30 px above the grid hold the 22 px controls row and a gap. The 67 px below hold the
  // switch rows, which end at 49, and the legend line centred at 57.
  const float top = c.Min.y + 30, bottom = c.Max.y - 67;
  pitch_grid(host, ui, ImRect(c.Min.x, top, c.Max.x, bottom), f, state);
  switch_rows(host, ui, c, bottom, f);
  legend_and_length(host, ui, c, bottom, f);
}

}  // namespace plenvor::panels::kavra
