// The pads strip: the seven main and five colour chords as large buttons that glow while their
// chord sounds, mark the suggested next chords and play their chord while the pointer holds them.
#include <algorithm>

#include "kit/paint.h"
#include "lindell/routines.h"
#include "lindell/views.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::lindell {
namespace {

using widgets::Align;
using namespace colours;

// Indexed by the pad's place in the strip, not by its slot number.
const char* const NUMBERS[12] = {"1", "2", "3", "4", "5", "6", "7", "C1", "C2", "C3", "C4", "C5"};

// Kinds not named here, an empty one included, get the dim colour.
theme::Rgba kind_colour(std::string_view kind) {
  if (kind == "borrowed") return TEAL;
  if (kind == "secondary") return rgb(0xC9, 0x7A, 0x3A);
  if (kind == "chromatic") return rgb(0xE0, 0x6A, 0x5E);
  if (kind == "passing") return VIOLET;
  return DIM;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

}  // namespace

// Returns the rectangles in pad order, seven main and then five colour. Under a width of 900 they
// form two rows, otherwise one.
std::array<ImRect, 12> pad_rects(const ImRect& r) {
  std::array<ImRect, 12> out{};
  const float w = r.GetWidth(), h = r.GetHeight();
  if (w < 900) {
    // Seven pads leave six gaps of 5 and five pads leave four, so both rows fill the width: at 800
    // the main pads are 110 wide and the colour pads 156.
    const float mw = (w - 30) / 7, cw = (w - 20) / 5, ph = (h - 5) / 2;
    for (size_t i = 0; i < 7; ++i) {
      const float x = r.Min.x + static_cast<float>(i) * (mw + 5);
      out[i] = ImRect(x, r.Min.y, x + mw, r.Min.y + ph);
    }
    const float y = r.Min.y + ph + 5;
    for (size_t i = 0; i < 5; ++i) {
      const float x = r.Min.x + static_cast<float>(i) * (cw + 5);
      out[7 + i] = ImRect(x, y, x + cw, y + ph);
    }
    return out;
  }
  // A main pad is 1.25 units wide and a colour pad one, so 7 x 1.25 + 5 = 13.75 units. The 64 is
  // ten gaps of 5 plus the one of 14. At a width of 944 the unit is 64 and a main pad 80, and the
  // last pad ends exactly at 944.
  const float u = (w - 64) / 13.75f, mw = 1.25f * u;
  float x = r.Min.x;
  for (size_t i = 0; i < 12; ++i) {
    const float pw = i < 7 ? mw : u;
    out[i] = ImRect(x, r.Min.y, x + pw, r.Max.y);
    x += pw + (i == 6 ? 14 : 5);
  }
  return out;
}

// Repeats the single-row arithmetic of pad_rects, so the two must change together. At a width of
// 944 the line falls at 597, midway between the pads ending at 590 and starting at 604. It means
// nothing for the two-row layout, which is why lnd_pads checks the width first.
float pad_separator_x(const ImRect& r) {
  const float mw = 1.25f * (r.GetWidth() - 64) / 13.75f;
  return r.Min.x + 7 * mw + 37;  // six gaps of 5, then half of the 14 before the colour pads
}

std::string pad_hover(const Slot& s, std::optional<std::string_view> reason) {
  std::string text = s.name + std::string(DOT) + s.roman + std::string(DOT) + s.describe + "\n" + joined(s.note_names) +
                     "\nClick and hold to hear it through the track's instrument. Key " + note_label(s.trigger) + ".";
  if (reason) text += "\nSuggested next (" + std::string(*reason) + ").";
  return text;
}

void lnd_pads(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view track, LindellUi& m,
              bool compact) {
  ImDrawList* p = ui.painter;
  const std::array<ImRect, 12> rects = pad_rects(rect);
  if (rect.GetWidth() >= 900 && !compact) {
    const float x = pad_separator_x(rect);
    kit::line(p, ImVec2(x, rect.Min.y + 10), ImVec2(x, rect.Max.y - 10), theme::to_im(rgb(0x2C, 0x30, 0x35)));
  }
  // Two numbers run side by side: i is the place in the strip, which picks the rectangle, caption
  // and accent, and s is the slot, which picks the chord, glow and suggestion. PAD_SLOTS must
  // therefore hold no more than 12 entries.
  for (size_t i = 0; i < PAD_SLOTS.size(); ++i) {
    const size_t s = PAD_SLOTS[i];
    // A slot the current set does not fill leaves its place empty; the other pads do not move up.
    if (s >= m.derived.slots.size()) continue;
    const Slot& slot = m.derived.slots[s];
    const ImRect& P = rects[i];
    const theme::Rgba accent = i < 7 ? TEAL : VIOLET;
    const float g = m.glow[s];
    const ui::Response r = ui::interact(ui, P, ui.make_id("lnd_pad", s), ui::CLICK_AND_DRAG);
    lnd_hold(host, r, track, m, s);

    // The accent's share runs from 0.1 at rest to 0.65 at full glow, so main and colour pads
    // differ even when silent.
    kit::fill(p, P, 5, theme::toward(r.hovered ? HOVER : FILL, accent, 0.1f + 0.55f * g));
    // The rank is the place in the suggestion list: 0 gets the heavier outline and "NEXT", later
    // ones the lighter outline and "OR".
    std::optional<size_t> rank;
    for (size_t k = 0; k < m.suggestions.size() && !rank; ++k)
      if (m.suggestions[k].first == s) rank = k;
    // A strong glow takes the outline over from a suggestion, which shows again once the glow has
    // faded to 0.5.
    if (g > 0.5f)
      kit::stroke_inside(p, P, 5, 1.5f, theme::toward(accent, WHITE, 0.3f));
    else if (rank)
      kit::stroke_inside(p, P, 5, *rank == 0 ? 2.0f : 1.3f, theme::alpha(GREEN, (*rank == 0 ? 242 : 153) / 255.0f));
    else
      kit::stroke_inside(p, P, 5, 1, EDGE);

    widgets::caps(ui.cx, p, ImVec2(P.Min.x + 8, P.Min.y + 11), {Align::Start, Align::Centre}, NUMBERS[i],
                  theme::toward(accent, TEXT, 0.3f));
    if (P.GetWidth() > 76)
      fit_text(ui.cx, p, {Align::End, Align::Centre}, slot.roman, SOFT, ImVec2(P.Max.x - 8, P.Min.y + 11), 10, 8,
               0.55f * P.GetWidth());
    fit_text(ui.cx, p, {Align::Centre, Align::Centre}, slot.name, g > 0.5f ? WHITE : TEXT,
             ImVec2(P.GetCenter().x, P.GetCenter().y + (compact ? 3 : 1)), compact ? 15 : 19, 10.5f, P.GetWidth() - 12);
    if ((!compact || P.GetHeight() > 70) && P.GetWidth() > 60) {
      widgets::num(ui.cx, p, ImVec2(P.Min.x + 8, P.Max.y - 10), {Align::Start, Align::Centre}, note_label(slot.trigger), 9,
                   DIM);
      p->AddCircleFilled(ImVec2(P.Max.x - 10, P.Max.y - 10), 3, theme::to_im(kind_colour(slot.kind)));
      if (rank)
        widgets::caps(ui.cx, p, ImVec2(P.Max.x - 18, P.Max.y - 10), {Align::End, Align::Centre},
                      *rank == 0 ? "NEXT" : "OR", GREEN);
    }
    // The hover text is put together from many strings, so it is built only for the pad under the
    // pointer.
    if (r.hovered)
      ui::tooltip(ui, r, pad_hover(slot, rank ? std::optional<std::string_view>(m.suggestions[*rank].second) : std::nullopt));
  }
}

}  // namespace plenvor::panels::lindell
