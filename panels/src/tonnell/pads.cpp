/*
 * Draws one bank of the kit's pads and turns clicks and drops on them into host commands. tn_pads
 * settles the bank and whether something is being dragged, then draws the sixteen slots; each
 * filled slot reports through a shared Drop whether the pointer is over it. Only after the loop is
 * the drop carried out, when the target is known. A click writes the selection and the hit time
 * into the panel state, and the hit time later lights the pad through the flash values read here.
 */
#include "tonnell/pads.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "kit/shapes.h"
#include "tonnell/paint.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::tonnell {
namespace {

using theme::rgb;
using widgets::Align;

constexpr theme::Rgba AMBER = rgb(0xF2, 0xB5, 0x44);
constexpr theme::Rgba EMPTY = rgb(0x1E, 0x21, 0x26);
constexpr theme::Rgba SELECTED = rgb(0xF2, 0xDD, 0xB7);
constexpr theme::Rgba NAME = rgb(0xD9, 0xDC, 0xE1);
constexpr theme::Rgba DIM = rgb(0x6E, 0x75, 0x7F);
constexpr theme::Rgba INK = rgb(0x17, 0x14, 0x0E);
constexpr theme::Rgba SOLO = rgb(0xD9, 0xB8, 0x3C);
constexpr theme::Rgba MUTE = rgb(0xC9, 0x7A, 0x3A);
constexpr theme::Rgba LIP{0x85, 0x63, 0x25, 0x8C};
constexpr theme::Rgba LIP_SILENCED{0x24, 0x1B, 0x0A, 0x26};
constexpr theme::Rgba DOTS{0x58, 0x5E, 0x66, 0xCC};
constexpr theme::Rgba DOTS_LIT{0x11, 0x0F, 0x0A, 0xBF};
constexpr theme::Rgba YOURS{0xD9, 0xA3, 0x3D, 0xE5};

uint8_t channel(int base, int accent, float s) {
  return static_cast<uint8_t>(std::lround(static_cast<float>(base) + s * static_cast<float>(accent - base)));
}

// The pad's own two switches, and whether it is kept quiet by its own mute or by a solo elsewhere.
struct Silence {
  bool mute = false, solo = false, silenced = false;
};

// Needs a view in the derived state, as the pointer is followed unchecked. The switches are stored
// as numbers like the other pad values, hence the comparison with 0.5.
Silence silence_of(const TonnellState& st, uint8_t note) {
  const View& v = *st.derived.view;
  const state::PadValues base = v.base ? v.base->pad(note) : state::pad_defaults();
  const state::PadValues values = v.plugin_state.pad_over(note, base);
  Silence s;
  s.mute = values[state::MUTE] > 0.5;
  s.solo = values[state::SOLO] > 0.5;
  // Mute wins over solo: a pad with both set counts as silenced.
  s.silenced = s.mute || (v.any_solo && !s.solo);
  return s;
}

// One row of dots per layer and one dot per round robin, at most 5 rows of 6. The lowest row is
// level with the note caption and the rows climb 5 points each. A pad without layers or samples
// gets none.
void dots(ImDrawList* p, const ImRect& r, const drum::PadDef& pad, bool lit) {
  size_t widest = 0;
  for (const drum::LayerDef& l : pad.layers) widest = std::max(widest, l.rr.size());
  const size_t rows = std::min<size_t>(pad.layers.size(), 5);
  const size_t columns = std::min<size_t>(widest, 6);
  if (rows == 0 || columns == 0) return;
  const float note_y = r.Max.y - 13;
  // The widest row sets the left edge for all rows. With 6 columns they start 37.5 points from the
  // right edge, and the last dot is centred 12.5 points from it.
  const float x0 = r.Max.x - 9 - 5 * static_cast<float>(columns) + 1.5f;
  const ImU32 colour = theme::to_im(lit ? DOTS_LIT : DOTS);
  for (size_t k = 0; k < rows; ++k) {
    // Counting from the end means a pad with more than 5 layers shows its last five.
    const drum::LayerDef& layer = pad.layers[pad.layers.size() - 1 - k];  // the last layer lowest
    const float y = note_y - 5 * static_cast<float>(k);
    for (size_t j = 0; j < std::min<size_t>(layer.rr.size(), 6); ++j)
      kit::disc(p, ImVec2(x0 + 5 * static_cast<float>(j), y), 1.5f, colour, 8);
  }
}

void badge(ui::Ui& ui, float right, float top, std::string_view letter, theme::Rgba fill) {
  const ImRect b(right - 13, top, right, top + 13);
  kit::fill(ui.painter, b, 2, fill);
  widgets::text(ui.cx, ui.painter, b.GetCenter(), {Align::Centre, Align::Centre}, letter, 9, INK);
}

// Shared by the pads of one frame: dragging is set before the first pad is drawn, and target is
// filled in by the pad under the pointer.
struct Drop {
  std::optional<uint8_t> target;
  bool dragging = false;
};

// Draws one pad and handles its click. The fill, edge and text follow the flash, while the lip
// along the bottom shows whether the pad is silenced.
void pad(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const ImRect& r, const drum::PadDef& def,
         uint8_t selected, std::string_view track, double now, Drop& drop) {
  ImDrawList* p = ui.painter;
  const uint8_t note = def.note;
  const ui::Response resp = ui::interact(ui, r, ui.make_id("tn_pad", note), ui::CLICK);
  // The stored flash can exceed 1, as the meter level is scaled by 1.6, so it is clamped before it
  // is used in colours. The factor 0.72 keeps the fill short of full amber.
  const float f = std::clamp(st.flash[note], 0.0f, 1.0f), s = 0.72f * f;
  const bool hovered = resp.hovered;
  const int base[3] = {hovered ? 33 : 23, hovered ? 36 : 25, hovered ? 41 : 29};
  kit::fill(p, r, 3, rgb(channel(base[0], 242, s), channel(base[1], 181, s), channel(base[2], 68, s)));
  const Silence sil = silence_of(st, note);
  p->AddRectFilled(ImVec2(r.Min.x + 1, r.Max.y - 2), ImVec2(r.Max.x - 1, r.Max.y - 1),
                   theme::to_im(sil.silenced ? LIP_SILENCED : LIP));
  const ImVec2 pointer = ImGui::GetIO().MousePos;
  // Points on the edges count as inside. The 6 point gaps between slots keep one pointer from
  // marking two pads.
  const bool inside = pointer.x >= r.Min.x && pointer.x <= r.Max.x && pointer.y >= r.Min.y && pointer.y <= r.Max.y;
  if (drop.dragging && inside) {
    kit::stroke_inside(p, r, 3, 2, AMBER);
    drop.target = note;
  } else if (note == selected) {
    kit::stroke_inside(p, r, 3, 1.5f, SELECTED);
  } else {
    // The edge goes from 0.2 of the way to its accent at rest to 0.8 at full flash; the red
    // channel at rest is 30 + 0.2 * 212, about 72.
    const float w = 0.6f * f + 0.2f;
    kit::stroke_inside(p, r, 3, 1,
                       rgb(channel(30, 30 + 212, w), channel(33, 33 + 148, w), channel(38, 38 + 30, w)));
  }
  // Past this point the fill is bright enough to need dark text, so the name, caption and dots
  // switch together.
  const bool lit = f > 0.55f;
  const theme::Rgba name_colour = lit ? INK : sil.silenced ? DIM : NAME;
  if (r.GetHeight() >= DETAIL_HEIGHT) {
    widgets::text_clipped(ui.cx, p, ImRect(r.Min.x + 8, r.Min.y + 3, r.Max.x - 6, r.Min.y + 22), def.name, name_colour,
                          12);
    widgets::text(ui.cx, p, ImVec2(r.Min.x + 8, r.Max.y - 13), {Align::Start, Align::Centre},
                  kit::note_name(note) + " " + std::to_string(note), 9, lit ? INK : DIM);
    dots(p, r, def, lit);
    // Badges are placed from the right. A solo badge takes 13 points and a gap of 3, so a mute
    // badge beside it starts 16 further left.
    float right = r.Max.x - 8;
    if (sil.solo) {
      badge(ui, right, r.Min.y + 5, "S", SOLO);
      right -= 16;
    }
    if (sil.mute) badge(ui, right, r.Min.y + 5, "M", MUTE);
    // The caption depends on the user's own assignments in the plugin state, not on the kit's
    // definition, and is left out on pads of 90 points or less.
    const auto& samples = st.derived.view->plugin_state.samples;
    if (r.GetWidth() > 90 &&
        std::any_of(samples.begin(), samples.end(), [&](const drum::Assign& a) { return a.note == note; }))
      widgets::caps(ui.cx, p, ImVec2(r.Min.x + 8, r.Min.y + 30), {Align::Start, Align::Centre}, "YOUR SAMPLE",
                    YOURS);
    // The target can only equal this note once the hover test above has run, so the caption
    // appears in the same frame as the drop edge.
    if (drop.target == note)
      widgets::caps(ui.cx, p, ImVec2(r.GetCenter().x, r.GetCenter().y + 4), {Align::Centre, Align::Centre},
                    "DROP TO REPLACE", AMBER);
  } else {
    widgets::text_clipped(ui.cx, p, ImRect(r.Min.x + 8, r.Min.y, r.Max.x - 6, r.Max.y), def.name, name_colour, 10.5f);
  }
  const size_t layers = def.layers.size();
  if (resp.hovered)
    ui::tooltip(ui, resp,
              def.name + " \u00B7 note " + std::to_string(note) + " \u00B7 " + std::to_string(layers) + " layer" +
                  (layers == 1 ? "" : "s") +
                  " \u00B7 click to play (higher on the pad = harder), drop an audio file to replace");
  if (resp.clicked) {
    st.selected_pad = note;
    // A hit chosen on the previous pad means nothing for the new one, so the choice is dropped
    // along with the change of pad.
    st.hit_selection.reset();
    st.hit_times[note] = now;
    // Without a usable mouse position the height on the pad is unknown, and a fixed velocity
    // stands in.
    const bool known = ImGui::IsMousePosValid(&pointer);
    const int velocity = known ? click_velocity(r.Min.y, r.Max.y, pointer.y) : 110;
    host.command("tonnell_audition", json::Value{{"track", std::string(track)}, {"pad", note}, {"velocity", velocity}});
  }
}

// Puts a dropped file on the target pad. The decoding check reads the file, so it runs as a request.
void assign(host::PanelHost& host, TonnellState& st, uint8_t target, const std::string& path, std::string_view track) {
  // The drag is ended before the path is looked at, so an empty path still closes it but leaves
  // the selection and the samples alone.
  host.hook("sounds_end_drag", json::Value::object());
  if (path.empty()) return;
  st.selected_pad = target;
  st.hit_selection.reset();
  // The reply arrives under DROP_KEY in a later frame, where the panel shows a failure as a status
  // message.
  host.request(DROP_KEY, "tonnell_sample_assign", json::Value{{"track", std::string(track)}, {"pad", target}, {"file", path}});
}

}  // namespace

// These insets must match the ones card() answers with, or a caller working out slots from here
// would miss the drawn pads.
ImRect pad_content(const ImRect& rect) { return ImRect(rect.Min.x + 8, rect.Min.y + 24, rect.Max.x - 8, rect.Max.y - 6); }

// The 18 points are the three gaps of 6 between four cells. Slot 0 is at column 0 of the bottom
// row, and slot 5 at column 1 of the row above it. An index over 15 would wrap the unsigned row
// subtraction, so callers keep to 0 to 15.
ImRect pad_slot(const ImRect& c, size_t i) {
  const float w = (c.GetWidth() - 18) / 4, h = (c.GetHeight() - 18) / 4;
  const float col = static_cast<float>(i % 4), row = static_cast<float>(3 - i / 4);
  const ImVec2 min(c.Min.x + col * (w + 6), c.Min.y + row * (h + 6));
  return ImRect(min, ImVec2(min.x + w, min.y + h));
}

// The height is taken as a fraction and clamped, so a point outside the pad gives an end value.
// Halfway up gives 40 + 43.5, rounded to 84; a pad without height gives 40.
int click_velocity(float top, float bottom, float y) {
  const float height = bottom - top;
  const float up = height > 0 ? std::clamp((bottom - y) / height, 0.0f, 1.0f) : 0.0f;
  return static_cast<int>(std::lround(40 + 87 * up));
}

void tn_pads(host::PanelHost& host, ui::Ui& ui, TonnellState& st, const ImRect& rect, std::string_view track,
             std::span<const drum::PadDef> pads, uint8_t selected, double now) {
  const ImRect c = card(ui.cx, ui.painter, rect, "PADS  \u00B7  " + std::to_string(pads.size()));
  // Rounds up, so 17 pads make 2 banks. An empty kit still has one bank, which draws the sixteen
  // empty outlines.
  const size_t banks = std::max<size_t>(1, (pads.size() + PADS_PER_BANK - 1) / PADS_PER_BANK);
  // The bank outlives a change of kit, and a smaller kit may no longer have it.
  if (st.bank >= banks) st.bank = 0;
  if (banks >= 2) {
    std::vector<std::string> letters;
    // Letters stop at Z for banks past the 26th. The labels below are views into these strings, so
    // the list must be complete before they are taken and must outlive them.
    for (size_t b = 0; b < banks; ++b) letters.emplace_back(1, static_cast<char>('A' + std::min<size_t>(b, 25)));
    std::vector<std::string_view> labels(letters.begin(), letters.end());
    const ImRect seg(rect.Max.x - 10 - 26 * static_cast<float>(banks), rect.Min.y + 4, rect.Max.x - 10, rect.Min.y + 22);
    if (const auto pick = kit::segmented(ui, seg, ui.make_id("tn_bank"), labels, st.bank, AMBER)) st.bank = *pick;
  }

  const std::optional<json::Value> drag = host.hook("sounds_drag", json::Value::object());
  // Points into the drag reply held above, so that reply has to stay alive until the release is
  // handled.
  const json::Value* audio = drag && drag->is_object() && drag->contains("audio") && (*drag)["audio"].is_string()
                                 ? &(*drag)["audio"]
                                 : nullptr;
  const bool sample = drag && drag->is_object() && drag->contains("sample") && (*drag)["sample"] == true;
  const std::optional<std::vector<std::string>> dropped = host.pending_drop();
  const ImVec2 pointer = ImGui::GetIO().MousePos;
  const bool known = ImGui::IsMousePosValid(&pointer);
  Drop drop;
  // Four sources count as a drag: an audio path or a sample from the host's sound drag, a waiting
  // file drop, and files held over the window. Without a valid pointer none of them can pick a
  // pad.
  drop.dragging = known && (audio || dropped || sample || ui.cx.files_dragged);

  for (size_t i = 0; i < PADS_PER_BANK; ++i) {
    const ImRect r = pad_slot(c, i);
    // Slot 2 of the second bank is pad 18 of the kit's list.
    const size_t k = st.bank * PADS_PER_BANK + i;
    if (k >= pads.size()) {
      kit::stroke_inside(ui.painter, r, 3, 1, EMPTY);
      continue;
    }
    pad(host, ui, st, r, pads[k], selected, track, now, drop);
  }

  const bool released = ImGui::IsMouseReleased(ImGuiMouseButton_Left) || ImGui::IsMouseReleased(ImGuiMouseButton_Right);
  // A dragged sample is tried before an audio path, so when the drag carries both and a pad is
  // hit, the host's own hook handles it and no file is assigned here.
  if (released && drop.target && sample) {
    st.selected_pad = *drop.target;
    st.hit_selection.reset();
    host.hook("sounds_use_pad", json::Value{{"note", *drop.target}, {"target", std::string(track)}});
  } else if (released && audio) {
    if (drop.target) assign(host, st, *drop.target, audio->get<std::string>(), track);
  } else if (known && dropped && c.Contains(pointer)) {
    // The drop is taken once the pointer is within the card content, even in a gap between pads,
    // so it is not handled again. Only its first file is used.
    host.take_drop();
    if (drop.target) assign(host, st, *drop.target, dropped->empty() ? std::string() : dropped->front(), track);
  }
}

}  // namespace plenvor::panels::tonnell
