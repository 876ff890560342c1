/*
 * Draws the vocoder's editor afresh on each call of panel. layout_of turns the rectangle into the
 * positions the rest uses; then parameter values are read from the host and rounded, with the
 * table indexes clamped, and the meters are advanced once and shared by the readouts, the band
 * display and the note grid. A pick in a control is sent to the host and not stored here, so the
 * host's parameters stay the one source of what is shown. KeelaMemory carries the meter and
 * display state from one draw to the next. Small rectangles leave out the note grid and the synth
 * row.
 */
#include "keela/keela_panel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <string_view>
#include <utility>

#include "dsp/param_ref.h"
#include "dsp/vocoder/vocoder_params.h"
#include "keela/routines.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/fmt.h"
#include "kit/pixel_grid.h"
#include "param/controls.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::keela {

namespace {

// consteval makes the lookup part of compilation, so the name must be a constant and no search by
// name happens while drawing.
consteval dsp::ParamRef vocoder(std::string_view name) {
  return dsp::param_ref(dsp::vocoder::VOCODER_PARAMS, name);
}

using theme::rgb;
using theme::Rgba;
using widgets::Align;

constexpr Rgba BASE = rgb(0x07, 0x0A, 0x12);
constexpr Rgba BOX = rgb(0x0C, 0x11, 0x1D);
constexpr Rgba EDGE = rgb(0x1A, 0x22, 0x33);
constexpr Rgba PINK = rgb(0xEE, 0x8F, 0xC6);
constexpr Rgba VIOLET = rgb(0xD9, 0x6A, 0xD8);
constexpr Rgba MINT = rgb(0x6F, 0xE3, 0xCC);
constexpr Rgba TITLE = rgb(0xE6, 0xEA, 0xF2);
constexpr Rgba TEXT = rgb(0x8C, 0x97, 0xAB);
constexpr Rgba DIM = rgb(0x56, 0x61, 0x76);

constexpr auto& NOTES = dsp::tune::NOTE_NAMES;
// Cut to 13 entries, which is why a scale is clamped to 0..12 before it is used as an index.
constexpr auto SCALE_NAMES = std::span(dsp::tune::SCALE_LABELS).first<13>();
// Wording for the status line, covering chord values 1 to 5: value 3 reads entry 2, "Triads".
// Value 0 has no entry here, so it must not reach the table unclamped.
constexpr std::array<std::string_view, 5> CHORD_NAMES{"Octaves", "Fifths", "Triads", "Sevenths", "Open chords"};
// The position is the value sent for the carrier parameter, so the order matters: the second entry
// sends 1.
constexpr std::array<std::string_view, 2> CARRIERS{"Carrier: built-in synth", "Carrier: sidechain input"};
constexpr auto& MODES = dsp::vocoder::VOCODER_NOTES_NAMES;
constexpr auto& CHORDS = dsp::vocoder::VOCODER_CHORD_NAMES;
constexpr auto& WAVES = dsp::vocoder::VOCODER_WAVE_NAMES;
// The position is the octave plus 2, so "-2" is entry 0 and "0" is entry 2.
constexpr std::array<std::string_view, 5> OCTAVES{"-2", "-1", "0", "+1", "+2"};

struct KnobRow {
  dsp::ParamRef param;
  std::string_view caption;
  Rgba colour;
  // A factor on the layout's knob size: 1.12 on a 44 point knob gives 49.28.
  float size;
  kit::Fmt fmt;  // Plain: the value rounded to a whole number
};
// Drawn left to right in this order. layout_of divides the row by 6 for these knobs, so a change
// in their number must be made there as well.
constexpr std::array<KnobRow, 6> KNOBS{{
    {vocoder("formant"), "FORMANT", VIOLET, 1.12f, kit::Fmt::Semitones},
    {vocoder("bands"), "BANDS", PINK, 1, kit::Fmt::Plain},
    {vocoder("clarity"), "CLARITY", PINK, 1, kit::Fmt::Percent},
    {vocoder("consonants"), "CONSONANTS", PINK, 1, kit::Fmt::Percent},
    {vocoder("release_ms"), "RELEASE", PINK, 1, kit::Fmt::Ms},
    {vocoder("mix"), "MIX", PINK, 1, kit::Fmt::Percent},
}};

// Drawn left to right in this order. The synth row in panel divides its width by 11 for them, so
// the two counts must stay equal.
constexpr std::array<std::tuple<dsp::ParamRef, std::string_view, kit::Fmt>, 11> FIELDS{{
    {vocoder("detune"), "DETUNE", kit::Fmt::Percent},
    {vocoder("noise"), "BREATH", kit::Fmt::Percent},
    {vocoder("snap"), "SNAP", kit::Fmt::Percent},
    {vocoder("glide_ms"), "GLIDE", kit::Fmt::Ms},
    {vocoder("attack_ms"), "ATTACK", kit::Fmt::Ms},
    {vocoder("sharpness"), "SHARP", kit::Fmt::Percent},
    {vocoder("low_hz"), "LOW", kit::Fmt::Hz},
    {vocoder("high_hz"), "HIGH", kit::Fmt::Hz},
    {vocoder("gate_db"), "GATE", kit::Fmt::Db},
    {vocoder("width"), "WIDTH", kit::Fmt::Percent},
    {vocoder("output_db"), "OUTPUT", kit::Fmt::Db},
}};

// nearest(): halves away from zero; a value that is not a number counts as 0.
int nearest(double v) { return std::isfinite(v) ? static_cast<int>(kit::round_half_away(v)) : 0; }

std::string lower(std::string_view s) {
  std::string out(s);
  // The step through unsigned char is needed because tolower is undefined for negative values,
  // which a plain char can hold for bytes above 127.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

ImU32 im(Rgba c) { return theme::to_im(c); }

}  // namespace

// Horizontal sizes follow from the width and most vertical ones from `base`, which is measured up
// from the bottom. The display takes whatever height remains between the header and the rows, so
// extra height goes to it.
Layout layout_of(const ImRect& rect) {
  Layout l;
  l.wide = rect.GetWidth() >= 780;
  l.tall = rect.GetHeight() >= 400;
  const float pad = l.wide ? 16 : 10;
  l.inner = ImRect(rect.Min.x + pad, rect.Min.y + pad, rect.Max.x - pad, rect.Max.y - pad);
  const float hh = l.tall ? 30 : 20;
  l.header_y = l.inner.Min.y + hh / 2 - 4;
  const float bottom = l.inner.Max.y;
  // The distance kept below the base line depends on the size class; only the 192 point case is
  // followed by a synth row.
  l.base = l.wide && l.tall ? bottom - 192 : l.wide ? bottom - 104 : bottom - 30;
  // When wide, 164 points on the right are kept free: a 14 point gap and 150 for the note grid.
  l.display = ImRect(l.inner.Min.x, l.inner.Min.y + hh, l.wide ? l.inner.Max.x - 164 : l.inner.Max.x, l.base - 96);
  l.row_top = l.base - 84;
  l.row_bottom = l.base - 62;
  const float w = l.inner.GetWidth();
  // A hundredth of the row after 36 points are set aside for gaps. The fullest controls row uses
  // 24 + 24 + 13 + 8 + 7 + 15 = 91 units and five gaps of 6 between its controls, so it fits.
  l.unit = (w - 36) / 100;
  l.knob = l.wide ? 44 : 30;
  l.freeze_w = l.wide ? 110 : 64;
  // Six equal columns share what the freeze button and a 12 point gap leave. The cap keeps knobs
  // from drifting apart on very wide panels: an inner width of 768 gives 107.7, under the cap of
  // 144.
  l.column = std::min((w - l.freeze_w - 12) / 6, l.knob + 100);
  // Half a knob below base - 38, so the centre is 16 above the base line for a 44 point knob and
  // 23 above it for a 30 point one.
  l.knob_y = l.base - 38 + l.knob / 2;
  return l;
}

// The order of the tests is the order of precedence: the sidechain hides the note mode, and chord
// matters only in mode 0. Mode 1 names the root, mode 2 the host's notes, and any other value gets
// the last sentence.
std::string status_text(bool sidechain, int notes, int chord, int key, int scale, double root) {
  // Clamped here as well as in panel, so the function can be called with any integers.
  const std::string key_name(NOTES[static_cast<size_t>(std::clamp(key, 0, 11))]);
  const std::string scale_name = lower(SCALE_NAMES[static_cast<size_t>(std::clamp(scale, 0, 12))]);
  if (sidechain) return "The sidechain input speaks the words";
  if (notes == 0 && chord == 0) return "One note on the sung melody";
  if (notes == 0)
    return std::string(CHORD_NAMES[static_cast<size_t>(std::clamp(chord, 1, 5) - 1)]) + " on every sung note, from " +
           key_name + " " + scale_name;
  if (notes == 1) return "One held chord on " + note_name(static_cast<float>(root));
  if (notes == 2) return "Plays the notes the host sends it";
  return "Chords from " + key_name + " " + scale_name + " that move only when the melody leaves them";
}

void panel(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, KeelaMemory& memory, const dsp::FxTap* tap) {
  if (memory.source != "plugin") {
    // Starts from empty state the first time this memory is used here. Setting the source straight
    // after makes the test false on later draws, so the meter history then survives.
    memory = KeelaMemory{};
    memory.source = "plugin";
  }
  ImDrawList* p = ui.painter;
  const Layout l = layout_of(rect);
  const float left = l.inner.Min.x, right = l.inner.Max.x, bottom = l.inner.Max.y;
  const std::string& source = memory.source;

  // 1. The background.
  p->AddRectFilled(rect.Min, rect.Max, im(BASE));

  // 2. Parameters and meters.
  const bool sidechain = nearest(host.model(vocoder("carrier"))) != 0;
  // Only the lower end is limited, since the value is cast to size_t for the segmented control and
  // a negative one would become huge.
  const int notes = std::max(nearest(host.model(vocoder("notes"))), 0);
  const int chord = std::clamp(nearest(host.model(vocoder("chord"))), 0, 5);
  const int key = std::clamp(nearest(host.model(vocoder("key"))), 0, 11);
  const int scale = std::clamp(nearest(host.model(vocoder("scale"))), 0, 12);
  const size_t bands = band_count(tap, host.model(vocoder("bands")));
  // Called once per draw, because it moves the meters on by the frame time; a second call would
  // run them twice as fast.
  const Meters m = update(memory, tap, bands, ImGui::GetIO().DeltaTime);

  // 3. Header.
  mark(p, PINK, ImVec2(left + 12, l.header_y));
  // The mark's dot lies at left + 5 and its widest arc has a radius of 14.5, so it ends at left +
  // 19.5, clear of the title.
  const ImRect title = label(ui.cx, p, {Align::Start, Align::Centre}, "KEELA", TITLE, ImVec2(left + 30, l.header_y));
  widgets::text(ui.cx, p, ImVec2(title.Max.x + 14, l.header_y), {Align::Start, Align::Centre},
                status_text(sidechain, notes, chord, key, scale, host.model(vocoder("root"))), 11.5f, TEXT);
  readouts(ui, m, sidechain, right, l.header_y);

  // 4. Display box and note grid.
  p->AddRectFilled(l.display.Min, l.display.Max, im(BOX), 4);
  display(ui, l.display, memory, m,
          {bands, host.model(vocoder("low_hz")), host.model(vocoder("high_hz")),
           host.model(vocoder("formant")), sidechain});
  // Drawn after the display so that the edge lies on top of its contents. The half point inset
  // puts the line on pixel centres.
  kit::outline(p, ImVec2(l.display.Min.x + 0.5f, l.display.Min.y + 0.5f),
               ImVec2(l.display.Max.x - 0.5f, l.display.Max.y - 0.5f), im(EDGE), 4);
  if (l.wide) note_grid(ui, l.display, l.display.Max.x + 14, right, key, scale, notes == 2 || sidechain, sidechain, m);

  // 5. Controls row.
  const float u = l.unit;
  float x = left;
  // Hands out the row's boxes from left to right and moves x past each one and a gap of 6. The
  // order of calls is therefore the order on screen, and a control that is not shown takes up no
  // room.
  const auto next = [&](float width) {
    const ImRect r(x, l.row_top, x + width, l.row_bottom);
    x += width + 6;
    return r;
  };
  const float row_y = (l.row_top + l.row_bottom) / 2;
  const ImRect carrier_box = next(24 * u);
  if (auto pick = kit::dropdown(ui, carrier_box, ui.make_id("keela_carrier", source), CARRIERS, sidechain ? 1 : 0))
    host.send(vocoder("carrier"), static_cast<double>(*pick), std::nullopt);
  // With a sidechain carrier the note, chord and key controls are neither drawn nor able to send,
  // so their parameters keep their values.
  if (sidechain) {
    widgets::text(ui.cx, p, ImVec2(carrier_box.Max.x + 12, row_y), {Align::Start, Align::Centre},
                  "Route an instrument to Keela's sidechain (Carrier) input; the voice goes in the main input.", 11,
                  DIM);
  } else {
    const ImRect modes = next(24 * u);
    if (auto pick = kit::segmented(ui, modes, ui.make_id("seg", "plugin", "notes"), MODES,
                                   static_cast<size_t>(notes), PINK))
      host.send(vocoder("notes"), static_cast<double>(*pick), std::nullopt);
    if (notes == 2) {
      // Each text returns the rectangle it covered, and the next one starts from its right edge,
      // so the sentence and its link must be drawn in this order.
      const ImRect from = widgets::text(ui.cx, p, ImVec2(modes.Max.x + 8, row_y), {Align::Start, Align::Centre},
                                        "Notes: from the host", 11, TEXT);
      const ImRect song = widgets::text(ui.cx, p, ImVec2(from.Max.x + 14, row_y), {Align::Start, Align::Centre},
                                        "Chords read from the song:", 11, DIM);
      keela::link(ui, {Align::Start, Align::Centre}, "Plenvor DAW", DAW_ADDRESS, "keela_daw",
                  ImVec2(song.Max.x + 5, row_y));
    } else {
      if (auto pick = kit::dropdown(ui, next(13 * u), ui.make_id("keela_chord", source), CHORDS,
                                    static_cast<size_t>(chord)))
        host.send(vocoder("chord"), static_cast<double>(*pick), std::nullopt);
      if (notes == 1) {
        // Taken from the row only in this mode, which moves the key and scale menus right by 8
        // units and a gap.
        ImRect root = next(8 * u);
        param::field_param(host, ui, root, vocoder("root"), "", kit::Fmt::Note);
      }
      // A pick sets the key settings in one call: following the project stops.
      const auto send_key = [&](int k, int s) {
        // Both key and scale go out on every pick. The one that was not picked is resent as the
        // clamped value read at the start of this draw.
        const host::RefValue values[] = {{vocoder("follow_project"), 0.0},
                                         {vocoder("key"), static_cast<double>(k)},
                                         {vocoder("scale"), static_cast<double>(s)}};
        host.send(values, std::nullopt);
      };
      if (auto pick = kit::dropdown(ui, next(7 * u), ui.make_id("keela_key", source), NOTES, static_cast<size_t>(key)))
        send_key(static_cast<int>(*pick), scale);
      if (auto pick = kit::dropdown(ui, next(15 * u), ui.make_id("keela_scale", source), SCALE_NAMES,
                                    static_cast<size_t>(scale)))
        send_key(key, static_cast<int>(*pick));
    }
  }

  // 6. Knob row.
  kit::line(p, ImVec2(left, l.base - 50.5f), ImVec2(right, l.base - 50.5f), im(EDGE));
  for (size_t j = 0; j < KNOBS.size(); ++j) {
    const KnobRow& k = KNOBS[j];
    // The format is captured by value, so the formatter holds no reference to the loop's row. A
    // plain 15.5 is shown as "16".
    const param::Formatter shown = [fmt = k.fmt](double v) {
      return fmt == kit::Fmt::Plain ? std::to_string(nearest(v)) : kit::show(fmt, v);
    };
    param::knob_fmt(host, ui, k.param, k.caption, k.colour, shown,
                    left + (static_cast<float>(j) + 0.5f) * l.column, l.knob_y, k.size * l.knob);
  }
  param::toggle_param(host, ui, ImRect(right - l.freeze_w, l.knob_y - 15, right, l.knob_y + 15),
                      vocoder("freeze"), l.wide ? "FREEZE VOWEL" : "FREEZE", MINT);

  // 7. Synth row.
  if (!(l.wide && l.tall)) return;
  label(ui.cx, p, {Align::Start, Align::Centre}, "SYNTH WAVE", DIM, ImVec2(left + 1, bottom - 29));
  const size_t wave = static_cast<size_t>(std::clamp(nearest(host.model(vocoder("wave"))), 0, 3));
  if (auto pick = kit::segmented(ui, ImRect(left, bottom - 22, left + 200, bottom), ui.make_id("seg", "plugin", "wave"),
                                 WAVES, wave, PINK))
    host.send(vocoder("wave"), static_cast<double>(*pick), std::nullopt);
  label(ui.cx, p, {Align::Start, Align::Centre}, "OCTAVE", DIM, ImVec2(left + 213, bottom - 29));
  // Moves -2..2 to the positions 0..4 and the pick below moves back: octave -1 selects entry 1,
  // and picking entry 4 sends 2.
  const size_t octave = static_cast<size_t>(std::clamp(nearest(host.model(vocoder("octave"))), -2, 2) + 2);
  if (auto pick = kit::segmented(ui, ImRect(left + 212, bottom - 22, left + 362, bottom),
                                 ui.make_id("keela_oct", source), OCTAVES, octave, PINK))
    host.send(vocoder("octave"), static_cast<double>(*pick) - 2, std::nullopt);
  // The fields share what is left of the row after the octave buttons. With `left` at 16 and
  // `right` at 784, x0 is 392 and each field gets 35.6 points, of which the last 6 are the gap.
  const float x0 = left + 376, cf = (right - x0) / 11;
  for (size_t j = 0; j < FIELDS.size(); ++j) {
    const auto& [name, caption, fmt] = FIELDS[j];
    const float fx = x0 + static_cast<float>(j) * cf;
    ImRect field(fx, bottom - 34, fx + cf - 6, bottom);
    param::field_param(host, ui, field, name, caption, fmt);
  }
}

}  // namespace plenvor::panels::keela
