// The trigger card: two octaves of trigger keys labelled with their chords, or the map of the 16
// trigger pads, with the layout choice, the rule for other keys and the octave buttons above.
#include <algorithm>
#include <cmath>

#include "json/value.h"
#include "kit/buttons.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "lindell/routines.h"
#include "lindell/views.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::lindell {
namespace {

using widgets::Align;
using namespace colours;

constexpr std::string_view LAYOUTS[] = {"Keys", "Pads"};
constexpr std::string_view OUTSIDE[] = {"Others: ignored", "Others: pass", "Others: in key"};

// NaN and infinities give 0, because converting them to int is undefined.
int nearest(double v) { return std::isfinite(v) ? static_cast<int>(kit::round_half_away(v)) : 0; }

// Starts or stops the sound of a slot on a track. lnd_hold pairs the calls: a start for one slot
// is followed by a stop for the same slot. The velocity belongs to the start alone.
void audition(host::PanelHost& host, std::string_view track, size_t slot, bool on) {
  json::Value args = json::Value::object();
  args["track"] = std::string(track);
  args["slot"] = slot;
  args["on"] = on;
  if (on) args["velocity"] = 100;
  host.command("lindell_audition", args);
}

void send_one(host::PanelHost& host, dsp::ParamRef ref, double v) {
  param::send_values(host, {{ref, v}}, std::nullopt);
}

// Null when the cache has no such slot, for instance before the first derive(); the callers then
// leave out the chord name. The pointer lasts until the slots are rebuilt.
const Slot* slot_at(const LindellUi& m, size_t s) {
  return s < m.derived.slots.size() ? &m.derived.slots[s] : nullptr;
}

// Placed from the card's right edge leftwards: layout choice, rule for other keys, then the two
// octave buttons.
void strip(host::PanelHost& host, ui::Ui& ui, const ImRect& r, bool pads) {
  const float top = r.Min.y + 4, bottom = r.Min.y + 21;
  const size_t layout = static_cast<size_t>(std::max(nearest(host.model(lnd("layout"))), 0));
  if (auto pick = kit::segmented(ui, ImRect(r.Max.x - 108, top, r.Max.x - 8, bottom),
                                 ui.make_id("seg", "plugin", "layout"), LAYOUTS, layout, TEAL))
    host.send(lnd("layout"), static_cast<double>(*pick), std::nullopt);
  const size_t outside = static_cast<size_t>(std::clamp(nearest(host.model(lnd("outside"))), 0, 2));
  if (auto pick = kit::dropdown(ui, ImRect(r.Max.x - 232, top, r.Max.x - 114, bottom),
                                ui.make_id("lnd_outside"), OUTSIDE, outside))
    send_one(host, lnd("outside"), static_cast<double>(*pick));
  // The pads have fixed notes and ignore the base note, so the octave buttons would do nothing
  // there.
  if (pads) return;
  const int base = nearest(host.model(lnd("base_note")));
  const char* const labels[] = {"\xE2\x88\x92", "+"};
  for (size_t k = 0; k < 2; ++k) {
    const float x = r.Max.x - (k == 0 ? 282 : 260);
    const ImRect box(x, top, x + 20, bottom);
    const ui::Response resp = ui::interact(ui, box, ui.make_id("lnd_oct", k), ui::CLICK);
    kit::tbtn_at(ui, box, resp, labels[k], false, TEAL);
    ui::tooltip(ui, resp, "Move the trigger keys an octave");
    if (resp.clicked) send_one(host, lnd("base_note"), k == 0 ? octave_down(base) : octave_up(base));
  }
}

// Walks the 24 notes from the base note three times: black keys for the pointer, white keys for
// pointer and paint, black keys for paint. The last pass must come after the white one, or the
// white keys would cover the black.
void keyboard(host::PanelHost& host, ui::Ui& ui, const ImRect& c, float e, std::string_view track,
              LindellUi& m, const std::array<bool, 128>& held_keys, bool compact) {
  ImDrawList* p = ui.painter;
  const int b = m.derived.base_note;
  const float kw = c.GetWidth() / 14, y0 = c.Min.y + e, y1 = c.Max.y, h = y1 - y0;
  const auto lit = [&](int note, size_t slot) {
    // The range test is needed because the base note can be as high as 255, while held_keys ends
    // at 127.
    const bool key = note >= 0 && note < 128 && held_keys[static_cast<size_t>(note)];
    const Slot* s = slot_at(m, slot);
    // A slot held with the mouse lights the key that is its trigger, even if the press began on
    // another control for the same slot.
    return key || (m.held && *m.held == slot && s && s->trigger == note);
  };
  // The black keys' geometry, and their pointer before the white keys': of two controls under the
  // pointer the first registered takes it, and a black key lies over the white ones.
  const auto black_key = [&](int white_left) {
    const float x = c.Min.x + static_cast<float>(white_left) * kw - 0.5f;
    // 0.56 of the height, less if needed to leave 28 below for the white keys' labels, but not
    // under 0.3: a height of 100 gives 56, 50 gives 22 and 30 gives 9.
    const float bottom = y0 + std::max(std::min(0.56f * h, h - 28), 0.3f * h);
    return ImRect(x - 0.31f * kw, y0, x + 0.31f * kw, bottom);
  };
  int white = 0;
  for (int note = b; note <= b + 23; ++note) {
    if (is_white(note)) {
      ++white;
      continue;
    }
    const ui::Response r =
        ui::interact(ui, black_key(white), ui.make_id("lnd_bkey", note), ui::CLICK_AND_DRAG);
    lnd_hold(host, r, track, m, key_slot(note - b));
  }
  // Each pass counts the white keys anew, as the count is the horizontal position.
  white = 0;
  for (int note = b; note <= b + 23; ++note) {
    if (!is_white(note)) continue;
    const int d = note - b;
    const size_t slot = key_slot(d);
    const float x = c.Min.x + static_cast<float>(white++) * kw;
    const ImRect key(x, y0, x + kw - 1, y1);
    const bool on = lit(note, slot);
    p->AddRectFilled(key.Min, key.Max,
                     theme::to_im(on        ? rgb(0x8B, 0xC3, 0xD1)
                                  : d >= 12 ? rgb(0xC4, 0xC8, 0xCE)
                                            : rgb(0xD4, 0xD7, 0xDC)),
                     3, ImDrawFlags_RoundCornersBottom);
    const float mid = key.GetCenter().x;
    if (const Slot* s = slot_at(m, slot))
      fit_text(ui.cx, p, {Align::Centre, Align::Centre}, s->name, rgb(0x1A, 0x1C, 0x20), ImVec2(mid, y1 - 30),
               11, 7.5f, kw - 4);
    // Numbers restart in the upper octave: slots 2 and 9 both show 3.
    widgets::caps(ui.cx, p, ImVec2(mid, y1 - 14), {Align::Centre, Align::Centre},
                  std::to_string(slot % 7 + 1), d >= 12 ? rgb(0x55, 0x5A, 0x63) : rgb(0x3A, 0x6F, 0x80));
    if (!compact && note % 12 == 0)
      widgets::num(ui.cx, p, ImVec2(key.Min.x + 3, y0 + 7 + 0.58f * h), {Align::Start, Align::Centre},
                   note_label(note), 8, rgb(0x60, 0x64, 0x6B));
    const ui::Response r = ui::interact(ui, key, ui.make_id("lnd_key", note), ui::CLICK_AND_DRAG);
    lnd_hold(host, r, track, m, slot);
  }
  white = 0;
  for (int note = b; note <= b + 23; ++note) {
    if (is_white(note)) {
      ++white;
      continue;
    }
    const size_t slot = key_slot(note - b);
    const float x = c.Min.x + static_cast<float>(white) * kw - 0.5f;
    const ImRect key = black_key(white);
    const bool on = lit(note, slot);
    p->AddRectFilled(key.Min, key.Max, theme::to_im(on ? rgb(0x74, 0x5F, 0xA1) : rgb(0x1C, 0x1D, 0x21)), 2,
                     ImDrawFlags_RoundCornersBottom);
    float tw = std::min(1.3f * kw, 2 * kw - 4);
    if (kw < 50) tw = std::min(tw, kw - 2);
    // The chord name of a black key sits in the band of height e above the keys: for e = 20 the
    // tag runs from 1 to 17 below the top.
    const float ty = c.Min.y + e / 2 - 1;
    const ImRect tag(x - tw / 2, ty - (e - 4) / 2, x + tw / 2, ty + (e - 4) / 2);
    const theme::Rgba fill =
        on ? theme::toward(FILL, VIOLET, 0.5f) : theme::toward(rgb(0x20, 0x23, 0x27), VIOLET, 0.16f);
    kit::fill(p, tag, 3, fill);
    if (const Slot* s = slot_at(m, slot))
      fit_text(ui.cx, p, {Align::Centre, Align::Centre}, s->name, TEXT, ImVec2(x, ty), 10, 7, tw - 4);
  }
  if (!compact)
    kit::line(p, ImVec2(c.Min.x + 7 * kw, y0), ImVec2(c.Min.x + 7 * kw, c.Max.y),
              theme::to_im(theme::alpha(rgb(0x37, 0x7D, 0x8C), 0xB2 / 255.0f)), 1.5f);
}

// Shows the 16 pads without taking clicks. They cover 16 of the 24 slots, so some rich and all
// rich colour chords have no pad.
void pad_map(ui::Ui& ui, const ImRect& c, const LindellUi& m, const std::array<bool, 128>& held_keys) {
  ImDrawList* p = ui.painter;
  const float cw = (c.GetWidth() - 12) / 4, ch = (c.GetHeight() - 12) / 4;
  for (size_t k = 0; k < 16; ++k) {
    // Pad 0 is at the bottom left and the rows count upwards: pad 5 is in column 1, the second row
    // from the bottom.
    const size_t col = k % 4, row = 3 - k / 4;
    const float x = c.Min.x + static_cast<float>(col) * (cw + 4),
                y = c.Min.y + static_cast<float>(row) * (ch + 4);
    const ImRect cell(x, y, x + cw, y + ch);
    // Pads 0..6 are the main chords, 7..11 the colour chords 14..18, and 12..15 the first four
    // rich chords 7..10. It must agree with the pad notes the cache gives the slots.
    const size_t slot = k < 7 ? k : k < 12 ? k + 7 : k - 5;
    // The notes run from 36 to 51, inside held_keys.
    const int note = 36 + static_cast<int>(k);
    const bool on = held_keys[static_cast<size_t>(note)] || m.glow[slot] > 0.5f;
    kit::fill(p, cell, 3, on ? rgb(0x40, 0x7E, 0x8C) : FILL);
    kit::stroke_inside(p, cell, 3, 1, EDGE);
    if (const Slot* s = slot_at(m, slot))
      fit_text(ui.cx, p, {Align::Centre, Align::Centre}, s->name, TEXT, cell.GetCenter(), 12, 9, cw - 8);
    widgets::num(ui.cx, p, ImVec2(cell.Min.x + 5, cell.Min.y + 8), {Align::Start, Align::Centre},
                 note_label(note), 8.5f, DIM);
  }
}

}  // namespace

// The range spans the 24 trigger keys: base 48 reads C3 to B4, as 48 + 23 is 71.
std::string keys_title(bool pads, int base_note) {
  if (pads) return "PADS" + std::string(DOT) + "16 FROM C2";
  return "KEYS" + std::string(DOT) + note_label(base_note) + "\xE2\x80\x93" + note_label(base_note + 23);
}

// Limited to 0..96, so the top key is at most 96 + 23 = 119, within MIDI's 127. Near an end the
// step is shorter: 5 goes down to 0 and 90 goes up to 96.
int octave_down(int base_note) { return std::min(std::max(base_note - 12, 0), 96); }
int octave_up(int base_note) { return std::min(base_note + 12, 96); }

// Called in each frame for each control that can play a slot. m.held is the state they share: the
// slot now sounding, or none. It lets a press slide from one control to the next, ending one chord
// and starting another.
void lnd_hold(host::PanelHost& host, const ui::Response& response, std::string_view track, LindellUi& m,
              size_t slot) {
  // Held down on it: pressed here, or pressed on another key or pad and dragged onto this one.
  const ImGuiIO& io = ImGui::GetIO();
  const bool over = io.MouseDown[0] && response.rect.Contains(io.MousePos);
  if (over && (response.held || m.held)) {
    // Already sounding: without this the chord would be started again in each frame of a long
    // press.
    if (m.held == slot) return;
    // The old chord is stopped before m.held is overwritten, since its slot number is kept nowhere
    // else.
    if (m.held) audition(host, track, *m.held, false);
    m.held = slot;
    audition(host, track, slot, true);
  } else if (m.held == slot && !io.MouseDown[0]) {
    // Let go only when the button is up: the pad and the key of one slot both report here, and
    // the one not under the pointer must not end the chord the other holds.
    m.held.reset();
    audition(host, track, slot, false);
  }
}

// Reads the layout, title and slots from memory.derived, so derive() has to run first for the card
// to match the plugin.
void lnd_keys(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track,
              LindellUi& memory, const std::array<bool, 128>& held_keys, bool compact) {
  const bool pads = memory.derived.pads;
  const ImRect c = card(ui.cx, ui.painter, rect, memory.derived.keys_title, TEAL);
  // The strip shares the title row and reaches 282 in from the right edge, so a compact card of
  // 560 or less goes without it.
  if (!(compact && rect.GetWidth() <= 560)) strip(host, ui, rect, pads);
  const float e = compact ? 16 : 20;
  if (pads)
    pad_map(ui, c, memory, held_keys);
  else
    keyboard(host, ui, c, e, track, memory, held_keys, compact);
}

}  // namespace plenvor::panels::lindell
