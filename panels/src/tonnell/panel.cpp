/*
 * Runs one frame of the drum-kit panel. Replies to earlier requests are collected first, then the
 * view is derived from the plugin's state, the meters are updated, and the header and body are
 * drawn from that view. Edits leave as host commands instead of changing the view here. The layout
 * has a wide form with pads, cards and an editor or browser, and a compact form with pads and a
 * few knobs. Lights, selection and open browser live in the TonnellState handed in, so they carry
 * over between frames.
 */
#include "tonnell/panel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "dsp/tap_watch.h"
#include "dsp/tonnell/kit/cache.h"
#include "kit/buttons.h"
#include "kit/choice.h"
#include "kit/dropdown.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "param/controls.h"
#include "text/case.h"
#include "tonnell/browser.h"
#include "tonnell/editor.h"
#include "tonnell/filter.h"
#include "tonnell/kit_card.h"
#include "tonnell/missing_card.h"
#include "tonnell/paint.h"
#include "tonnell/pads.h"
#include "tonnell/row.h"
#include "tonnell/song_job.h"
#include "tonnell/values.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tonnell {
namespace {

using theme::rgb;
using widgets::Align;
namespace cache = dsp::tonnell::kit;

constexpr theme::Rgba BACKGROUND = rgb(0x0A, 0x0B, 0x0D);
constexpr theme::Rgba AMBER = rgb(0xF2, 0xB5, 0x44);
constexpr theme::Rgba DIM = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba SECONDARY = rgb(0x9A, 0xA0, 0xA9);
constexpr theme::Rgba PRIMARY = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba STROKE = rgb(0x1E, 0x21, 0x26);
constexpr theme::Rgba WELL = rgb(0x0D, 0x0E, 0x10);
constexpr theme::Rgba NAME_IDLE = rgb(0x17, 0x19, 0x1D);
constexpr theme::Rgba NAME_HOVER = rgb(0x21, 0x24, 0x29);
constexpr theme::Rgba NAME_OPEN = rgb(0x4E, 0x40, 0x27);
constexpr theme::Rgba VEIL{0x06, 0x06, 0x07, 0x7F};  // #0C0D0F at alpha 0x7F, premultiplied
constexpr theme::Rgba GREEN = rgb(0x4C, 0xB8, 0x7C);
constexpr theme::Rgba YELLOW = rgb(0xD8, 0xC2, 0x4A);
constexpr theme::Rgba RED = rgb(0xE0, 0x55, 0x45);
// The flash, gain reduction and hit time tables are indexed directly by note, 0 to 127.
constexpr size_t NOTES = 128;

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. The middle
// dot takes two bytes and counts once, which keeps the width estimate in the header from running
// high.
size_t characters(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Replies of earlier requests and picks, in a fixed order, each looked at once a frame.
void collect(const Frame& f, TonnellState& st) {
  host::PanelHost& host = f.host;
  if (auto r = host.reply("tn_kits")) {
    // Cleared for a failure as well, since a set flag keeps the header from asking for the list.
    st.kits_pending = false;
    if (r->ok()) st.kits = std::move(r->value());
    else host.status(r->error().message, true);
  }
  if (auto r = host.reply("tn_save")) {
    if (r->ok()) {
      const std::string_view saved = entry_text(r->value(), "saved");
      host.status("Saved kit " + std::string(saved), false);
      // Dropping the list makes the header request it again, so the newly saved kit can show up.
      st.kits.reset();
    } else {
      host.status(r->error().message, true);
    }
  }
  // The file goes to the remembered pick_pad and not to the selected pad, which may have changed
  // while the request was open. Replies that fail or hold no string are passed over.
  if (auto r = host.reply("tn_pick_replace"); r && r->ok() && r->value().is_string()) {
    st.hit_selection.reset();
    host.command("tonnell_sample_assign", json::Value{{"track", std::string(f.track)}, {"pad", st.pick_pad}, {"file", r->value()}});
  }
  // The same assignment with mode "rr"; unlike the replacement above, it leaves the chosen hit
  // alone.
  if (auto r = host.reply("tn_pick_rr"); r && r->ok() && r->value().is_string())
    host.command("tonnell_sample_assign",
                 json::Value{{"track", std::string(f.track)}, {"pad", st.pick_pad}, {"file", r->value()}, {"mode", "rr"}});
  // Only a failure needs a word here, as the drop selected its pad when it was made.
  if (auto r = host.reply(DROP_KEY); r && !r->ok()) host.status(r->error().message, true);
  job_replies(host, st, f.track, f.now);
}

// While it lives, this thread's tap reads are not noted by the editor's watch.
class Unwatched {
 public:
  // Keeps the watch that was set before, so that nested use restores the right one at each level.
  // Copies are ruled out because a second destructor would put the watch back at the wrong time.
  Unwatched() : previous_(dsp::watching) { dsp::watching = nullptr; }
  ~Unwatched() { dsp::watching = previous_; }
  Unwatched(const Unwatched&) = delete;
  Unwatched& operator=(const Unwatched&) = delete;

 private:
  dsp::TapWatch* previous_;
};

// Pad lights and gain reductions from the tap's two note rings, the output peaks from its slots.
// The rings move with every block, sound or not, so they are read without the editor's watch: the
// peaks and the voice count, which it does watch, move whenever a pad sounds.
void meters(const Frame& f, TonnellState& st) {
  // Both tables start at zero, so without a tap the lights and reductions simply fade out.
  std::array<float, NOTES> level{}, gr{};
  if (f.tap && f.tap->rings().size() >= 2) {
    const Unwatched aside;
    f.tap->ring(0).latest(level);
    f.tap->ring(1).latest(gr);
  }
  for (size_t i = 0; i < NOTES; ++i) {
    // Rises at once and falls by a tenth per frame, so the fall follows the frame rate, not the
    // clock.
    st.pad_gr[i] = std::max(gr[i], 0.9f * st.pad_gr[i]);
    // A click lights the pad fully and fades over a quarter of a second: 0.1 s after it the value
    // is (0.25 - 0.1) * 4 = 0.6.
    const float clicked = static_cast<float>(std::clamp((st.hit_times[i] - f.now + 0.25) * 4, 0.0, 1.0));
    // The largest of the sounding level, the click and the fading old value wins. It may pass 1,
    // which the pad painter clamps.
    st.flash[i] = std::max({1.6f * level[i], clicked, 0.86f * st.flash[i]});
  }
  for (size_t k = 0; k < 2; ++k) {
    // The two output channels are in meter slots 1 and 2.
    const float peak = f.tap ? f.tap->take_meter(1 + k) : 0.0f;
    st.out_levels[k] = std::max(peak, 0.88f * st.out_levels[k]);
  }
}

// Null unless there is a non-empty "installed" array, so callers that get a list may use its first
// entry unchecked.
const json::Value* installed_list(const json::Value* kits) {
  if (!kits || !kits->is_object()) return nullptr;
  const auto it = kits->find("installed");
  return it != kits->end() && it->is_array() && !it->empty() ? &*it : nullptr;
}

std::string kit_name(const View& v) {
  if (v.manifest) return v.manifest->name;
  if (v.missing) return v.missing->name;
  return "No kit loaded";
}

// The mix the drop-down shows: the one in effect, else the state's choice, else the first.
size_t shown_mix(const View& v) {
  // Reads the manifest unchecked, so it is called only with a kit loaded, and the index is valid
  // only if that kit has mixes.
  const auto& mixes = v.manifest->mixes;
  const auto find = [&](const std::string& name) -> std::optional<size_t> {
    for (size_t i = 0; i < mixes.size(); ++i)
      if (mixes[i].name == name) return i;
    return std::nullopt;
  };
  // A mix name that the kit does not list falls through to the next choice instead of ending the
  // search.
  if (v.base && v.base->mix_name)
    if (const auto i = find(*v.base->mix_name)) return *i;
  if (v.plugin_state.mix) return find(*v.plugin_state.mix).value_or(0);
  return 0;
}

// The bar covers 48 dB up to full scale: a level of 0.5 is about -6 dB and fills 42 of 48 parts,
// or 0.875 of the width. The whole bar takes one colour, chosen from the linear level, with steps
// near -9 and -3 dB.
void output_meter(ImDrawList* p, const ImRect& well, float level) {
  kit::fill(p, well, 2, WELL);
  // The floor keeps silence away from the logarithm of zero; it lies far below the bar's range and
  // draws nothing.
  const double db = 20 * std::log10(std::max(static_cast<double>(level), 1e-7));
  const float length = static_cast<float>(std::clamp((db + 48) / 48, 0.0, 1.0)) * well.GetWidth();
  if (length <= 0) return;
  const theme::Rgba c = level > 0.7f ? RED : level > 0.35f ? YELLOW : GREEN;
  p->AddRectFilled(well.Min, ImVec2(well.Min.x + length, well.Max.y), theme::to_im(c), 2);
}

// Holds the status by reference, so the status must outlive the call to header.
struct HeaderFacts {
  const cache::Status& status;
  float readiness, voices;
};

// Lays out from both ends: fixed controls push end to the right, while meters, job controls and
// readouts push right to the left. Optional texts are drawn only if enough room remains between
// the two, in order of importance.
void header(const Frame& f, const ImRect& rect, TonnellState& st, const Layout& l, const HeaderFacts& facts) {
  ui::Ui& ui = f.ui;
  ImDrawList* p = ui.painter;
  const View& v = *st.derived.view;
  const float x0 = rect.Min.x, y0 = rect.Min.y, x1 = rect.Max.x;
  const float W = rect.GetWidth() - 16, mid = y0 + 23;
  mark_art(ui, ImRect(x0 + 7, y0 + 8, x0 + 37, y0 + 38), AMBER);
  // Asks for the list when there is none and no request is open, since the step buttons below need
  // it.
  if (!st.kits && !st.kits_pending) tn_refresh_kits(f.host, st, false, f.now);

  for (int k = 0; k < 2; ++k) {
    const ImRect b(x0 + 42 + 24 * static_cast<float>(k), y0 + 11, x0 + 64 + 24 * static_cast<float>(k), y0 + 35);
    const ui::Response r = ui::interact(ui, b, ui.make_id("tn_step", k), ui::CLICK);
    kit::tbtn_at(ui, b, r, k == 0 ? "\u2039" : "\u203A", false, AMBER);
    ui::tooltip(ui, r, k == 0 ? "Previous kit" : "Next kit");
    if (!r.clicked) continue;
    const std::string loaded = v.manifest ? v.manifest->id : std::string();
    // No list means no target, and the click does nothing. Without a loaded kit the id is empty
    // and both buttons go to the first installed kit.
    if (const json::Value* target = step_target(st.kits ? &*st.kits : nullptr, loaded, k == 1))
      f.host.command("tonnell_kit_load", json::Value{{"track", std::string(f.track)}, {"kit", std::string(entry_text(*target, "path"))}});
  }

  // The name takes 26 percent of the width, held between 150 and 260 points; a width of 800 gives
  // 208.
  const ImRect name(x0 + 92, y0 + 11, x0 + 92 + std::clamp(0.26f * W, 150.0f, 260.0f), y0 + 35);
  const ui::Response nr = ui::interact(ui, name, ui.make_id("tn_kitname"), ui::CLICK);
  kit::fill(p, name, 3, st.browser_open ? NAME_OPEN : nr.hovered ? NAME_HOVER : NAME_IDLE);
  kit::stroke_inside(p, name, 3, 1, STROKE);
  widgets::text_clipped(ui.cx, p, ImRect(name.Min.x + 9, name.Min.y, name.Max.x - 22, name.Max.y), kit_name(v), PRIMARY,
                        12.5f);
  const ImVec2 tri(name.Max.x - 11, mid);
  p->AddTriangleFilled(ImVec2(tri.x - 3.5f, tri.y - 1.5f), ImVec2(tri.x + 3.5f, tri.y - 1.5f), ImVec2(tri.x, tri.y + 2.5f),
                       theme::to_im(SECONDARY));
  ui::tooltip(ui, nr, "Browse kits: installed and downloadable");
  if (nr.clicked) {
    st.browser_open = !st.browser_open;
    // The list is refreshed on opening only, not on closing.
    if (st.browser_open) tn_refresh_kits(f.host, st, false, f.now);
  }

  float end = name.Max.x + 10;
  // A kit without mixes has nothing to switch between, so both controls are left out and end stays
  // beside the name.
  if (v.manifest && !v.manifest->mixes.empty()) {
    const ImRect sw(name.Max.x + 10, y0 + 12, name.Max.x + 128, y0 + 34);
    constexpr std::string_view MODES[] = {"Mixed", "Raw"};
    if (const auto pick = kit::segmented(ui, sw, ui.make_id("tn_rawsw"), MODES, v.plugin_state.raw ? 1 : 0, AMBER))
      f.host.command("tonnell_mix", json::Value{{"track", std::string(f.track)}, {"raw", *pick == 1}});
    // The switch hands back only a pick, so a second, hover-only response over the same area
    // carries the tooltip.
    ui::tooltip(ui, ui::interact(ui, sw, ui.make_id("tn_rawsw_tip"), ui::HOVER),
                "Mixed: the kit as produced (pad EQ, compression, bus). Raw: the samples as recorded. Your own edits "
                "stay on top either way.");
    const ImRect dd(sw.Max.x + 6, sw.Min.y, sw.Max.x + 124, sw.Max.y);
    // The names are views into the manifest's strings, which hold for the length of this call.
    std::vector<std::string_view> names;
    for (const auto& mix : v.manifest->mixes) names.emplace_back(mix.name);
    if (const auto pick = kit::dropdown(ui, dd, ui.make_id("tn_mixsel"), names, shown_mix(v)))
      f.host.command("tonnell_mix", json::Value{{"track", std::string(f.track)}, {"mix", v.manifest->mixes[*pick].name}});
    // Painted after the drop-down so that it lies on top and dims it: in raw mode the mix is not
    // heard, though it can still be chosen.
    if (v.plugin_state.raw) kit::fill(p, kit::inset(dd, 1), 3, VEIL);
    end = dd.Max.x + 12;
  }

  output_meter(p, ImRect(x1 - 62, y0 + 14, x1 - 8, y0 + 22), st.out_levels[0]);
  output_meter(p, ImRect(x1 - 62, y0 + 24, x1 - 8, y0 + 32), st.out_levels[1]);
  // The meters take the last 62 points, and 12 more are left as a gap.
  float right = x1 - 74;
  if (!l.compact) right = job_header(f.host, ui, st, right, y0);

  const bool loading = std::holds_alternative<cache::Loading>(facts.status);
  // Estimates the width at 5.9 points a character, before any drawing, and asks for 96 points to
  // spare. With end at 500 and right at 800, 20 characters reach back to 682 and fit, as 596 is
  // less.
  const auto fits = [&](const std::string& text) {
    return end + 96 < right - 5.9f * static_cast<float>(characters(text));
  };
  // The compact header has room for this readout only while a kit loads, when its progress matters
  // most.
  if (!l.compact || loading) {
    const std::string text = facts_text(facts.status, facts.readiness);
    if (!text.empty() && fits(text)) {
      const bool ready = std::holds_alternative<cache::Ready>(facts.status);
      // The text is set against the right limit, and its drawn left edge less 14 becomes the limit
      // for the next one.
      right = widgets::num(ui.cx, p, ImVec2(right, mid), {Align::End, Align::Centre}, text, 9.5f, ready ? DIM : AMBER)
                  .Min.x -
              14;
    }
  }
  if (!l.compact) {
    const std::string voices = std::to_string(static_cast<int64_t>(std::max(facts.voices, 0.0f))) + " VOICES";
    if (fits(voices))
      right = widgets::num(ui.cx, p, ImVec2(right, mid), {Align::End, Align::Centre}, voices, 9.5f, DIM).Min.x - 14;
  }
  if (l.compact || !v.manifest) return;
  const ImRect cap = widgets::caps(ui.cx, p, ImVec2(end, mid), {Align::Start, Align::Centre},
                                   text::to_upper(v.manifest->category), AMBER);
  // The description needs more than 80 points after the category, or it would be clipped to a few
  // letters.
  if (right - cap.Max.x <= 80) return;
  // The kit's own text is the fallback. Raw mode replaces it, and otherwise the mix in effect does
  // so if it has a text of its own.
  std::string about = v.manifest->about;
  if (v.plugin_state.raw) {
    about = "Raw: the samples as recorded, only the kit's level calibration.";
  } else if (v.base && v.base->mix_name) {
    for (const auto& mix : v.manifest->mixes)
      if (mix.name == *v.base->mix_name && !mix.about.empty()) about = mix.about;
  }
  widgets::text_clipped(ui.cx, p, ImRect(cap.Max.x + 10, y0 + 8, right, y0 + 38), about, SECONDARY, 11);
}

// Keeps the selection if the kit has that pad, else takes note 36 if present, else the first pad.
// A kit without pads also gives 36, so the result need not name an existing pad.
uint8_t normalised_pad(const TonnellState& st, const drum::Manifest& m) {
  const auto has = [&](uint8_t n) {
    return std::any_of(m.pads.begin(), m.pads.end(), [&](const drum::PadDef& p) { return p.note == n; });
  };
  if (st.selected_pad && has(*st.selected_pad)) return *st.selected_pad;
  if (has(36) || m.pads.empty()) return 36;
  return m.pads.front().note;
}

// The first pad with the note, or null; the pointer is into the manifest and lasts no longer than
// it.
const drum::PadDef* pad_of(const drum::Manifest& m, uint8_t note) {
  for (const drum::PadDef& p : m.pads)
    if (p.note == note) return &p;
  return nullptr;
}

// Needs a loaded manifest. The kit may be null, as its samples can still be loading while the
// manifest is already there.
void wide_body(const Frame& f, TonnellState& st, const Layout& l, uint8_t selected, const cache::Kit* kit) {
  const View& v = *st.derived.view;
  tn_pads(f.host, f.ui, st, l.pads, f.track, v.manifest->pads, selected, f.now);
  tn_kitcard(f.host, f.ui, st, l.kit_card, f.tap ? f.tap->meter(0) : 0.0f);
  tn_micmixer(f.host, f.ui, st, l.mixer, f.track);
  // The browser takes the editor's place in the right column; pads, kit card and mixer stay usable
  // beside it.
  if (st.browser_open) {
    tn_browser(f.host, f.ui, st, l.right, f.track, v.manifest->id, f.now);
    return;
  }
  tn_editor(f.host, f.ui, st, l.right, f.track, v.manifest->pads, selected, kit, f.now);
}

void compact_body(const Frame& f, TonnellState& st, const Layout& l, uint8_t selected) {
  const View& v = *st.derived.view;
  ui::Ui& ui = f.ui;
  tn_pads(f.host, ui, st, l.pads, f.track, v.manifest->pads, selected, f.now);
  const float L = l.right.Min.x, top = l.body.Min.y, right = l.right.Max.x, B = l.body.Max.y;
  // Null for a kit without pads, in which case the title line stays empty.
  const drum::PadDef* pad = pad_of(*v.manifest, selected);
  widgets::text_clipped(ui.cx, ui.painter, ImRect(L, top, right, top + 18), pad ? pad->name : std::string(), PRIMARY,
                        12.5f);
  const CompactRows rows = compact_rows(l);
  const float S = rows.size;
  constexpr RowItem FIRST[] = {{state::TUNE_ST, "TUNE"}, {state::DECAY_MS, "DECAY"}};
  constexpr RowItem SECOND[] = {{state::LEVEL_DB, "LEVEL"}, {state::DRIVE, "DRIVE"}};
  tn_row(f.host, ui, st, rows.first, f.track, selected, FIRST, S, AMBER);
  tn_row(f.host, ui, st, rows.second, f.track, selected, SECOND, S, AMBER);
  const float row2_bottom = rows.second.Max.y;
  const float m = (L + right) / 2;
  // The last knobs appear only if they clear the bottom caption. In total this asks for a body
  // higher than 3 * S + 148. Where S follows the height, 6 points are left over, so the knobs are
  // dropped only when S is held at its minimum of 18 and the body is 202 points or lower.
  if (row2_bottom + 4 + (S + 34) + 14 < B) {
    // The two knobs sit half of this distance either side of the middle, closer together when the
    // column is narrow.
    const float u = std::min((right - L) / 2, S + 62);
    const float y = row2_bottom + 4 + S / 2 + 2;
    param::knob_fmt(f.host, ui, kit_param("glue"), "GLUE", AMBER, nullptr, m - u / 2, y, S);
    param::knob_fmt(f.host, ui, kit_param("room"), "ROOM", AMBER, nullptr, m + u / 2, y, S);
  }
  widgets::caps(ui.cx, ui.painter, ImVec2(m, B - 6), {Align::Centre, Align::Centre}, "EXPAND FOR THE FULL KIT", DIM);
}

}  // namespace

// Divides the panel below the 44 point header. Areas that a form does not use keep their default
// rectangle, so callers check compact and the number of microphones first.
Layout layout_of(const ImRect& rect, size_t mics) {
  Layout l;
  const float W = rect.GetWidth() - 16;
  l.compact = W < COMPACT_BELOW;
  l.body = ImRect(rect.Min.x + 8, rect.Min.y + 44, rect.Max.x - 8, rect.Max.y - 8);
  const float B = l.body.Max.y;
  if (l.compact) {
    // The width is also tied to the height so the pads do not become too flat: a body 200 points
    // high allows 300, even where 56 percent of the width would be 336.
    const float w = std::min(0.56f * W, 1.5f * l.body.GetHeight());
    l.pads = ImRect(l.body.Min, ImVec2(l.body.Min.x + w, B));
    l.right = ImRect(l.pads.Max.x + 8, l.body.Min.y, l.body.Max.x, B);
    return l;
  }
  const float P = std::clamp(0.4f * W, 380.0f, 600.0f);
  const float x = rect.Min.x + 8;
  // The subtracted heights add up to the column. With fewer than two microphones the kit card's
  // 250 points and a gap of 8 reach the bottom exactly; with more, a further gap of 8 and a mixer
  // of 132 make up the 398.
  l.pads = ImRect(x, l.body.Min.y, x + P, mics < 2 ? B - 258 : B - 398);
  l.kit_card = ImRect(x, l.pads.Max.y + 8, x + P, l.pads.Max.y + 258);
  if (mics >= 2) l.mixer = ImRect(x, l.kit_card.Max.y + 8, x + P, B);
  l.right = ImRect(x + P + 8, l.body.Min.y, rect.Max.x - 8, B);
  return l;
}

// S is the knob size shared by the compact rows: a body 229 points high gives 75 / 3 = 25. Each
// row adds 34 points to it, and 4 separate the two rows.
CompactRows compact_rows(const Layout& l) {
  const float S = std::clamp((l.body.GetHeight() - 154) / 3, 18.0f, 32.0f);
  const float L = l.right.Min.x, R = l.right.Max.x, top = l.body.Min.y + 24;
  return {ImRect(L, top, R, top + S + 34), ImRect(L, top + S + 38, R, top + 2 * (S + 34) + 4), S};
}

// Steps through the installed kits and wraps at both ends: with three kits, forward from index 2
// gives 0 and back from 0 gives 2. Adding n before taking 1 away keeps the unsigned index from
// wrapping below zero. A kit not in the list leads to the first entry. The pointer is into the
// given list.
const json::Value* step_target(const json::Value* kits, std::string_view loaded, bool forward) {
  const json::Value* list = installed_list(kits);
  if (!list) return nullptr;
  const size_t n = list->size();
  for (size_t i = 0; i < n; ++i)
    if (!loaded.empty() && entry_text((*list)[i], "id") == loaded) return &(*list)[forward ? (i + 1) % n : (i + n - 1) % n];
  return &(*list)[0];
}

// The other states must be dealt with before the last part, because std::get throws if the status
// is not Ready.
std::string facts_text(const cache::Status& status, float readiness) {
  if (const auto* loading = std::get_if<cache::Loading>(&status))
    return "LOADING " + kit::fixed(static_cast<double>(loading->progress) * 100, 0) + "%";
  // Nothing is known of a load here, so the readiness meter decides whether one is announced.
  if (std::holds_alternative<cache::Absent>(status)) return readiness > 0.25f ? "LOADING" : "";
  if (std::holds_alternative<cache::Failed>(status)) return "KIT FAILED TO LOAD";
  const cache::Kit& k = *std::get<cache::Ready>(status).kit;
  size_t hits = 0;
  // A hit is one round-robin sample, summed over the layers of the kit's pads.
  for (const auto& pad : k.pads)
    for (const auto& layer : pad.layers) hits += layer.rrs.size();
  // A megabyte is counted as 1048576 bytes, so 1572864 bytes read as 1.5 MB.
  return kit::fixed(static_cast<double>(k.bytes) / 1048576.0, 1) + " MB  \u00B7  " + std::to_string(hits) +
         " hits  \u00B7  " + std::to_string(k.mic_hashes.size()) + " mic" + (k.mic_hashes.size() == 1 ? "" : "s");
}

// The order matters: replies may change the state that the rest draws, the tables must be sized
// before the meters index them, and the view must be derived before it is read.
void panel(const Frame& f, const ImRect& rect, const model::Plugin& plugin, TonnellState& st) {
  collect(f, st);
  // Done on the first frame. The hit times start well in the past so that no pad lights up.
  if (st.flash.size() != NOTES) {
    st.flash.assign(NOTES, 0.0f);
    st.pad_gr.assign(NOTES, 0.0f);
    st.hit_times.assign(NOTES, -10.0);
  }
  const float tap_rate = f.tap ? f.tap->sr() : 0.0f;
  // The tap's rate is used only once it is plausible, above 1000; before that, or without a tap,
  // the host's rate serves.
  tn_derive(st.derived, plugin, tap_rate > 1000 ? tap_rate : f.host_rate, f.now);
  if (st.derived.running) f.ui.cx.request_repaint();  // the view arrives without any input
  meters(f, st);
  // Keeps frames coming until the lights have faded, as no input would do so. From 1, a light
  // needs about 31 frames at 0.86 each to drop below 0.01.
  if (std::any_of(st.flash.begin(), st.flash.end(), [](float x) { return x > 0.01f; })) f.ui.cx.request_repaint();
  const View& v = *st.derived.view;
  // Without a load key there is nothing to ask the cache about, which counts as absent.
  const cache::Status status = v.load_key ? cache::status(v.load_key) : cache::Status{cache::Absent{}};
  if (std::holds_alternative<cache::Loading>(status)) f.ui.cx.request_repaint();
  const float readiness = f.tap ? f.tap->meter(4) : 0.0f;
  const float voices = f.tap ? f.tap->meter(3) : 0.0f;

  ImDrawList* p = f.ui.painter;
  kit::fill(p, rect, 0, BACKGROUND);
  job_poll(f.host, f.ui, st, f.now);
  const Layout l = layout_of(rect, v.manifest ? v.manifest->mics.size() : 0);
  header(f, rect, st, l, HeaderFacts{status, readiness, voices});

  // Stops after the header, so that a view still on its way is not mistaken for a track without a
  // kit.
  if (!st.derived.arrived) return;  // the first view is on its way
  // A kit that is named but missing gets its own card unless the browser is open. Otherwise the
  // wide form shows the browser across the whole body, and the compact one only a hint.
  if (!v.manifest) {
    if (v.missing && !st.browser_open) {
      missing_card(f.host, f.ui, st, l.body, rect.GetWidth() - 16, dsp::tonnell::missing_now(v.missing->id));
      return;
    }
    if (l.compact)
      widgets::text(f.ui.cx, p, l.body.GetCenter(), {Align::Centre, Align::Centre}, "Pick a kit: click the kit name above",
                    12, SECONDARY);
    else
      tn_browser(f.host, f.ui, st, l.body, f.track, "", f.now);
    return;
  }
  const uint8_t selected = normalised_pad(st, *v.manifest);
  // Written back so that the rest of the panel works with the pad shown here, also after a change
  // of kit.
  st.selected_pad = selected;
  // The wide body borrows the kit from the local status, which holds it until the call returns; it
  // gets null until the kit is ready.
  if (l.compact)
    compact_body(f, st, l, selected);
  else
    wide_body(f, st, l, selected, std::holds_alternative<cache::Ready>(status) ? std::get<cache::Ready>(status).kit.get() : nullptr);
}

}  // namespace plenvor::panels::tonnell
