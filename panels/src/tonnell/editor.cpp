/*
 * Lays out and draws the editor of one pad and turns clicks on it into engine commands. tn_editor
 * finds the pad by its note, works out its values once from the derived view, gets all rectangles
 * from editor_layout and hands both to the drawing helpers. The helpers keep no copy of an edit:
 * they send it to the host, and the new value shows when a later view carries it. Painting order
 * matters, since the card goes under the rows and the raw veil over the third one. The choke
 * functions share one numbering between field value and drop-down option.
 */
#include "tonnell/editor.h"

#include <algorithm>
#include <cmath>

#include "kit/buttons.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/fmt.h"
#include "kit/meters.h"
#include "kit/paint.h"
#include "text/case.h"
#include "tonnell/eq_graph.h"
#include "tonnell/pad_edit.h"
#include "tonnell/paint.h"
#include "tonnell/row.h"
#include "tonnell/sample_view.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tonnell {
namespace {

using widgets::Align;
namespace drum = dsp::tonnell::kit;

constexpr theme::Rgba MUTE_COLOUR = theme::rgb(0xC9, 0x7A, 0x3A);
constexpr theme::Rgba SOLO_COLOUR = theme::rgb(0xD9, 0xB8, 0x3C);
constexpr theme::Rgba GR_COLOUR = theme::rgb(0xE0, 0x6A, 0x4A);
constexpr theme::Rgba OFF_NOTICE = theme::rgb(0x4A, 0x4F, 0x57);
// Alpha 0xB7 of 0xFF is about 72 % opaque, so the controls under the veil still show through.
constexpr theme::Rgba RAW_VEIL{0x0B, 0x0D, 0x0F, 0xB7};
constexpr size_t GROUPS = 16;  // the choke field's highest group

// A captioned group of knobs in row 1, placed by its first column and its width, both counted in
// the layout's column unit U.
struct Section {
  std::string_view caption;
  float from, units;
  std::span<const RowItem> items;
};

constexpr RowItem PITCH[] = {{state::TUNE_ST, "TUNE"}, {state::CENTS, "FINE"}};
constexpr RowItem AMP[] = {{state::LEVEL_DB, "LEVEL"}, {state::PAN, "PAN"}, {state::VEL_SENS, "VELOCITY"}};
constexpr RowItem FILTER[] = {{state::HIGHPASS_HZ, "LOW CUT"}, {state::LOWPASS_HZ, "HIGH CUT"}, {state::RESONANCE, "RES"}};
constexpr RowItem SEND[] = {{state::ROOM, "ROOM"}};
constexpr RowItem ENVELOPE[] = {{state::START_MS, "START"}, {state::ATTACK_MS, "ATTACK"}, {state::HOLD_MS, "HOLD"},
                                {state::DECAY_MS, "DECAY"}, {state::RELEASE_MS, "RELEASE"}};
constexpr RowItem COMPRESSOR[] = {{state::COMP_THRESHOLD_DB, "THRESH"}, {state::COMP_RATIO, "RATIO"},
                                  {state::COMP_ATTACK_MS, "ATTACK"}, {state::COMP_RELEASE_MS, "RELEASE"},
                                  {state::COMP_MAKEUP_DB, "MAKEUP"}};
constexpr RowItem TRANSIENT[] = {{state::TRANS_ATTACK_DB, "PUNCH"}, {state::TRANS_SUSTAIN_DB, "SUSTAIN"}};
constexpr RowItem SATURATION[] = {{state::DRIVE, "DRIVE"}};

// The widths add up to the nine columns that editor_layout divides the row into, and the three
// gaps between sections are the 36 px it takes off first. Adding a section or a knob here means
// changing those numbers too.
const Section ROW1[] = {{"PITCH", 0, 2, PITCH}, {"AMP", 2, 3, AMP}, {"FILTER", 5, 3, FILTER}, {"SEND", 8, 1, SEND}};

// RELEASE must stay last in ENVELOPE: a one-shot pad drops it by taking only the first four items.
std::span<const RowItem> envelope(bool gated) { return std::span(ENVELOPE).first(gated ? 5 : 4); }

// The kit's choke group as the engine counts it: 0 is group 100, none is 0.
int64_t kit_group(const drum::PadDef& pad) {
  if (!pad.choke) return 0;
  return *pad.choke == 0 ? 100 : *pad.choke;
}

// Rounding x down to a whole pixel keeps the line exactly one pixel wide instead of smeared over
// two.
void vline(ImDrawList* p, float x, float top, float bottom) {
  p->AddRectFilled(ImVec2(std::floor(x), top), ImVec2(std::floor(x) + 1, bottom), theme::to_im(EDGE));
}

void header(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const ImRect& rect, std::string_view track,
            const drum::PadDef& pad, const state::PadValues& values, double now) {
  ImDrawList* p = ui.painter;
  const float mid = rect.Min.y + 13;
  const uint8_t note = pad.note;
  const ImRect name = widgets::text(ui.cx, p, ImVec2(rect.Min.x + 2, mid), {Align::Start, Align::Centre}, pad.name, 14, LIGHT);
  const ImRect nt = widgets::text(ui.cx, p, ImVec2(name.Max.x + 10, mid), {Align::Start, Align::Centre},
                                  kit::note_name(note) + " \u00B7 " + std::to_string(note), 10, MUTED);
  widgets::caps(ui.cx, p, ImVec2(nt.Max.x + 12, mid), {Align::Start, Align::Centre}, group_caption(pad, values[state::CHOKE]),
                ACCENT);

  ButtonRow b{rect.Max.x, rect.Min.y};
  if (b.button(ui, "Play", "play")) audition(host, st, track, note, PLAY_VELOCITY, std::nullopt, now);
  if (b.button(ui, "Replace sample\u2026", "replace")) {
    // The pick request carries no pad, so the note is kept in the panel state for whoever handles
    // the reply.
    st.pick_pad = note;
    host.pick_file("tn_pick_replace", "A sample for " + pad.name, AUDIO_FILTER, AUDIO_TYPES);
  }
  if (b.button(ui, "Add round robin\u2026", "addrr")) {
    st.pick_pad = note;
    host.pick_file("tn_pick_rr", "Another hit for " + pad.name, AUDIO_FILTER, AUDIO_TYPES);
  }
  const auto& samples = st.derived.view->plugin_state.samples;
  // The button back to the kit's sample is offered only while the plug-in state assigns a sample
  // of its own to this note.
  const bool own = std::any_of(samples.begin(), samples.end(), [&](const drum::Assign& a) { return a.note == note; });
  if (own && b.button(ui, "Kit sample", "revert")) {
    // The selected hit belongs to the samples the pad has now, so the selection is dropped before
    // they are replaced.
    st.hit_selection.reset();
    host.command("tonnell_sample_assign", json::Value{{"track", std::string(track)}, {"pad", note}, {"remove", true}});
  }
  if (b.button(ui, "Reset pad", "reset"))
    host.command("tonnell_pad_set", json::Value{{"track", std::string(track)}, {"pad", note}, {"reset", true}});
}

// Row 2 right of ENVELOPE: the one-shot or gated switch, reverse, mute and solo, the choke group.
void plays(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& rect, std::string_view track,
           const drum::PadDef& pad, const state::PadValues& values, float env_end, float top, float R) {
  ImDrawList* p = ui.painter;
  const uint8_t note = pad.note;
  vline(p, env_end + 9, top + 2, top + R - 2);
  label(ui.cx, p, LEFT_MIDDLE, "PLAYS", MUTED, ImVec2(env_end + 12, top + 5.5f));
  const float start = env_end + 18;
  // Half of the space left, at most 420 px in all, less the 8 px between the halves. With 500 px
  // free, S is (420 - 8) / 2 = 206: the mode switch takes one half and the three toggles the
  // other.
  const float S = (std::min(rect.Max.x - 8 - start, 420.0f) - 8) * 0.5f;
  const ImRect mode(start, top + 16, start + S, top + 38);
  constexpr std::string_view MODES[] = {"One-shot", "Gated"};
  // The segment's index is the field's value: 0 for one-shot, 1 for gated.
  if (const auto pick = kit::segmented(ui, mode, ui.make_id("tn_mode", note), MODES, values[state::GATED] > 0.5 ? 1 : 0, ACCENT))
    pad_set_one(host, track, note, state::GATED, static_cast<double>(*pick));
  // Three toggles and two gaps of 6 px fill the second half; for S = 206 each toggle is about 64.7
  // px wide.
  const float w = (S - 12) / 3;
  const std::pair<size_t, std::string_view> toggles[] = {{state::REVERSE, "Rev"}, {state::MUTE, "Mute"}, {state::SOLO, "Solo"}};
  const theme::Rgba colours[] = {ACCENT, MUTE_COLOUR, SOLO_COLOUR};
  for (size_t i = 0; i < 3; ++i) {
    const float x = mode.Max.x + 8 + static_cast<float>(i) * (w + 6);
    tn_toggle(host, ui, st, ImRect(x, mode.Min.y, x + w, mode.Max.y), track, note, toggles[i].first, toggles[i].second,
              colours[i]);
  }
  widgets::caps(ui.cx, p, ImVec2(start, top + 58), {Align::Start, Align::Centre}, "CHOKE GROUP", MUTED);
  const std::vector<std::string> options = choke_options(pad.choke);
  std::vector<std::string_view> views(options.begin(), options.end());
  // The list starts 86 px in, clear of its caption, and ends at 1.4 S; the lower bound keeps it at
  // least 1 px wide in a narrow card.
  const ImRect dd(start + 86, top + 48, start + 86 + std::max(1.4f * S - 86, 1.0f), top + 68);
  // Options are numbered one above the field's value: option 0 sends -1 (the kit's group), option
  // 1 sends 0 (none) and option 2 sends 1 (group 1).
  if (const auto pick = kit::dropdown(ui, dd, ui.make_id("tn_choke", note), views, choke_option(values[state::CHOKE])))
    pad_set_one(host, track, note, state::CHOKE, static_cast<double>(*pick) - 1);
}

void rows_1_2(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& rect, const EditorLayout& l,
              std::string_view track, const drum::PadDef& pad, const state::PadValues& values) {
  ImDrawList* p = ui.painter;
  for (size_t k = 0; k < 4; ++k) {
    const Section& s = ROW1[k];
    // The section's index doubles as the number of gaps to its left, so the order of ROW1 must run
    // from left to right.
    const ImRect band = section_band(l, rect, 0, s.from, static_cast<float>(k), s.units);
    label(ui.cx, p, LEFT_MIDDLE, s.caption, MUTED, ImVec2(band.Min.x + 2, l.row_top[0] + 5.5f));
    // Six pixels left of the band is the middle of the 12 px gap.
    if (k > 0) vline(p, band.Min.x - 6, l.row_top[0] + 2, l.row_top[0] + l.R - 2);
    tn_row(host, ui, st, band, track, pad.note, s.items, l.K, ACCENT);
  }
  for (size_t k = 0; k < 2; ++k)
    p->AddRectFilled(ImVec2(rect.Min.x + 8, std::floor(l.row_top[k + 1] - 4)),
                     ImVec2(rect.Max.x - 8, std::floor(l.row_top[k + 1] - 4) + 1), theme::to_im(EDGE));
  // The band stays five columns wide even when a one-shot pad shows four knobs, so the PLAYS
  // section does not move when the mode changes.
  const ImRect env = section_band(l, rect, 1, 0, 0, 5);
  label(ui.cx, p, LEFT_MIDDLE, "ENVELOPE", MUTED, ImVec2(env.Min.x + 2, l.row_top[1] + 5.5f));
  tn_row(host, ui, st, env, track, pad.note, envelope(values[state::GATED] > 0.5), l.K, ACCENT);
  plays(host, ui, st, rect, track, pad, values, env.Max.x, l.row_top[1], l.R);
}

// Row 3 right of the EQ graph: COMPRESSOR with its meter, TRANSIENT, SATURATION with its character.
void dynamics(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& rect, const EditorLayout& l,
              std::string_view track, uint8_t note, const state::PadValues& values) {
  ImDrawList* p = ui.painter;
  const float first = l.eq.Max.x + 16, top = l.row_top[2], bottom = rect.Max.y - 10;
  // One column for each of the eight knobs: five, two and one. Of the 124 px held back, 30 and 14
  // separate the sections and 80 remain right of SATURATION for the character list. With 924 px
  // available a column is (924 - 124) / 8 = 100 px.
  const float V = std::max((rect.Max.x - 8 - first - 124) / 8, 1.0f);
  const float size = std::max(0.9f * l.K, 24.0f);
  const theme::Rgba colour = st.derived.view->plugin_state.raw ? MUTED : ACCENT;
  const float band_top = top + l.band;
  // Draws one section from its left edge and returns its knob band, from which the next section
  // and the meter take their positions.
  const auto section = [&](float s, std::string_view caption, std::span<const RowItem> items) {
    vline(p, s - 8, top + 2, bottom);
    label(ui.cx, p, LEFT_MIDDLE, caption, MUTED, ImVec2(s - 4, top + 5.5f));
    const ImRect band(s, band_top, s + V * static_cast<float>(items.size()), band_top + l.R);
    tn_row(host, ui, st, band, track, note, items, size, colour);
    return band;
  };
  const ImRect comp = section(first, "COMPRESSOR", COMPRESSOR);
  // The meter ends 12 px past the compressor band, short of the TRANSIENT rule, which falls at 30
  // - 8 = 22 px.
  const ImRect meter(comp.Max.x + 4, band_top - 2, comp.Max.x + 12, band_top + size + 8);
  // A note beyond the end of the reduction readings shows an idle meter rather than reading
  // outside them.
  const float gr = note < st.pad_gr.size() ? st.pad_gr[note] : 0.0f;
  kit::gr_meter(p, meter, GR_COLOUR, gr, 12);
  widgets::caps(ui.cx, p, ImVec2(meter.GetCenter().x, meter.Max.y + 8), {Align::Centre, Align::Centre}, "GR", MUTED);
  // The small margin over 1 lets a ratio that is 1 but for rounding count as off.
  if (values[state::COMP_RATIO] <= 1.001)
    widgets::caps(ui.cx, p, ImVec2(comp.GetCenter().x, rect.Max.y - 14), {Align::Centre, Align::Centre}, "OFF AT RATIO 1",
                  OFF_NOTICE);
  const ImRect trans = section(comp.Max.x + 30, "TRANSIENT", TRANSIENT);
  const ImRect sat = section(trans.Max.x + 14, "SATURATION", SATURATION);
  const ImVec2 knob = row_centre(sat, 1, 0, size);
  // The right edge is held at least 1 px beyond the left one, however little room the knob leaves.
  const ImRect dd(knob.x + size / 2 + 4, knob.y - 10, std::max(rect.Max.x - 10, knob.x + size / 2 + 5), knob.y + 10);
  widgets::caps(ui.cx, p, ImVec2(dd.Min.x, dd.Min.y - 8), {Align::Start, Align::Centre}, "CHARACTER", MUTED);
  constexpr std::string_view TYPES[] = {"Soft", "Tape", "Tube", "Hard"};
  // Rounding and clamping give an index inside TYPES: 1.6 shows option 2, Tube, and 7 shows option
  // 3, Hard.
  const double type = std::clamp(kit::round_half_away(values[state::SAT_TYPE]), 0.0, 3.0);
  if (const auto pick = kit::dropdown(ui, dd, ui.make_id("tn_sat", note), TYPES, static_cast<size_t>(type)))
    pad_set_one(host, track, note, state::SAT_TYPE, static_cast<double>(*pick));
}

// Covers the third row with a translucent sheet and a centred notice. It only paints and registers
// no interaction, so it must be called after that row's controls to lie on top of them.
void raw_veil(ui::Ui& ui, const ImRect& rect, float row3_top) {
  ImDrawList* p = ui.painter;
  const ImRect veil(rect.Min.x + 6, row3_top - 2, rect.Max.x - 6, rect.Max.y - 4);
  kit::fill(p, veil, 3, RAW_VEIL);
  constexpr std::string_view TEXT = "RAW  \u00B7  pad processing bypassed: the sample as recorded";
  const float w = kit::text_width(ui.cx, TEXT, 11.5f) + 24;
  const ImVec2 c = veil.GetCenter();
  const ImRect pill(c.x - w / 2, c.y - 13, c.x + w / 2, c.y + 13);
  kit::fill(p, pill, 3, IDLE_FILL);
  kit::stroke_inside(p, pill, 3, 1, EDGE);
  widgets::text(ui.cx, p, c, {Align::Centre, Align::Centre}, TEXT, 11.5f, LIGHT);
}

}  // namespace

const std::array<std::string, 7> AUDIO_TYPES{"wav", "aif", "aiff", "flac", "mp3", "ogg", "m4a"};

// Stacks a 32 px header, the sample box (26 % of the height, held to 140-240), a 72 px strip and
// the card. For a height of 700 from y = 0 the box spans 32 to 214, the strip 222 to 294 and the
// card starts at 302.
EditorLayout editor_layout(const ImRect& r) {
  EditorLayout l;
  const float x0 = r.Min.x, y0 = r.Min.y, x1 = r.Max.x, y1 = r.Max.y;
  l.box = ImRect(x0, y0 + 32, x1, y0 + 32 + std::clamp((y1 - y0) * 0.26f, 140.0f, 240.0f));
  l.strip = ImRect(x0, l.box.Max.y + 8, x1, l.box.Max.y + 80);
  l.card = ImRect(x0, l.strip.Max.y + 8, x1, y1);
  const float top = l.card.Min.y + 8, bottom = y1 - 6, W = (x1 - 8) - (x0 + 8);
  // Three equal rows share the card, but none goes below 78 px. In the 700 px example top is 310
  // and bottom 694, so R is (384 - 16) / 3, about 122.7, and K reaches its limit of 40.
  l.R = std::max((bottom - top - 16) / 3, 78.0f);
  l.K = std::clamp(l.R - 52, 24.0f, 40.0f);
  l.U = (W - 36) / 9;
  // Of the height a row has beyond its knob and 44 px, two fifths go above the band: with R =
  // 122.7 and K = 40 the band starts about 29.5 px down.
  l.band = 14 + 0.4f * std::max(l.R - l.K - 44, 0.0f);
  l.row_top = {top, top + l.R + 4, top + 2 * l.R + 8};
  l.eq = ImRect(x0 + 10, l.row_top[2] + 16, x0 + 8 + std::clamp(0.28f * W, 180.0f, 300.0f), y1 - 10);
  return l;
}

// With U = 100, FILTER (from 5, two gaps, 3 units) runs from 532 to 832 px right of the card's
// left edge, and SEND (from 8, three gaps) begins at 844, leaving the 12 px gap.
ImRect section_band(const EditorLayout& l, const ImRect& rect, size_t row, float from, float gaps, float units) {
  const float left = rect.Min.x + 8 + from * l.U + gaps * 12;
  const float top = l.row_top[row] + l.band;
  return ImRect(left, top, left + units * l.U, top + l.R);
}

// Repeats the bands, item counts and knob size that rows_1_2 passes to tn_row. A change to either
// placement must be made in both, or the centres given here miss the drawn knobs.
std::optional<ImVec2> knob_centre(const EditorLayout& l, const ImRect& rect, size_t field, bool gated) {
  for (size_t k = 0; k < 4; ++k)
    for (size_t i = 0; i < ROW1[k].items.size(); ++i)
      if (ROW1[k].items[i].field == field)
        return row_centre(section_band(l, rect, 0, ROW1[k].from, static_cast<float>(k), ROW1[k].units),
                          ROW1[k].items.size(), i, l.K);
  const auto env = envelope(gated);
  for (size_t i = 0; i < env.size(); ++i)
    if (env[i].field == field) return row_centre(section_band(l, rect, 1, 0, 0, 5), env.size(), i, l.K);
  return std::nullopt;
}

// The order is fixed by choke_option and by the drop-down in plays: an option's index is its field
// value plus one, with the kit's own group first. A kit group of 0 is listed as 100, as in
// kit_group.
std::vector<std::string> choke_options(std::optional<int64_t> group) {
  std::vector<std::string> out;
  out.reserve(GROUPS + 2);
  out.push_back(group ? "Kit (" + std::to_string(*group == 0 ? 100 : *group) + ")" : "Kit (none)");
  out.emplace_back("None");
  for (size_t g = 1; g <= GROUPS; ++g) out.push_back("Group " + std::to_string(g));
  return out;
}

// A value of 3 gives option 4, "Group 3", and -1 gives option 0. Values that are not finite also
// fall to the kit's option, and values above the last group, such as 40, show "Group 16".
size_t choke_option(double choke) {
  const double shown = std::isfinite(choke) ? kit::round_half_away(choke) + 1 : 0;
  return static_cast<size_t>(std::clamp(shown, 0.0, static_cast<double>(GROUPS + 1)));
}

std::string group_caption(const drum::PadDef& pad, double choke) {
  // A value that is not finite is treated like -1 and means the kit's own group. With -1 and a kit
  // group of 0 the caption ends in CHOKE 100; with a value of 0 it has no choke part.
  const double n = std::isfinite(choke) ? kit::round_half_away(choke) : -1;
  const int64_t group = n == -1 ? kit_group(pad) : static_cast<int64_t>(n);
  std::string out = text::to_upper(pad.group);
  if (group >= 1) out += "  \u00B7  CHOKE " + std::to_string(group);
  return out;
}

void tn_editor(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const ImRect& rect, std::string_view track,
               std::span<const drum::PadDef> pads, uint8_t note, const drum::Kit* kit, double now) {
  const auto it = std::find_if(pads.begin(), pads.end(), [&](const drum::PadDef& p) { return p.note == note; });
  // A note the kit has no pad for leaves the card's area unpainted.
  if (it == pads.end()) return;
  const drum::PadDef& pad = *it;
  // This refers into the shared view, so st.derived.view must not be replaced before the function
  // returns.
  const View& v = *st.derived.view;
  const state::PadValues values = pad_values(v, note);
  const EditorLayout l = editor_layout(rect);
  header(host, ui, st, rect, track, pad, values, now);
  tn_sample_view(host, ui, st, SampleView{l.box, l.strip, track, pad, kit, values, now});
  card(ui.cx, ui.painter, l.card, "");
  rows_1_2(host, ui, st, rect, l, track, pad, values);
  label(ui.cx, ui.painter, LEFT_MIDDLE, "EQ", MUTED, ImVec2(l.eq.Min.x + 2, l.row_top[2] + 5.5f));
  tn_eq(host, ui, st, l.eq, track, note);
  dynamics(host, ui, st, rect, l, track, note, values);
  if (v.plugin_state.raw) raw_veil(ui, rect, l.row_top[2]);
}

void tn_toggle(host::PanelHost& host, ui::Ui& ui, const TonnellState& st, const ImRect& rect, std::string_view track,
               uint8_t note, size_t field, std::string_view caption, theme::Rgba colour) {
  const bool on = pad_values(*st.derived.view, note)[field] > 0.5;
  const ui::Response r = kit::toggle(ui, rect, ui.make_id("tn_tog", note, field), caption, on, colour);
  // Sends the wanted value itself rather than a request to flip, so the same command arriving
  // twice leaves the field as it was after the first.
  if (r.clicked) pad_set_one(host, track, note, field, on ? 0 : 1);
  if (r.hovered) ui::tooltip(ui, r, state::PAD_FIELDS[field].help);
}

}  // namespace plenvor::panels::tonnell
