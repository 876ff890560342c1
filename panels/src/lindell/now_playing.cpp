// The "NOW PLAYING" card: the chord that sounded last with its numeral and function, its voiced
// notes and a keyboard from C2 to C7 on which the notes the instrument sounds light up.
#include <algorithm>

#include "kit/buttons.h"
#include "lindell/routines.h"
#include "lindell/views.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::lindell {

// Draws the card from two sources: the text comes from the active slot, which outlasts the sound,
// and the lit keys come from the notes sounding now.
void lnd_now(ui::Context& cx, ImDrawList* p, const ImRect& rect, const LindellUi& m,
             const std::array<bool, 128>& sounding, bool compact) {
  using namespace colours;
  const ImRect c = card(cx, p, rect, "NOW PLAYING", GOLD);
  std::string_view title = "\xE2\x80\x94", line = "Play a key or a pad", notes;
  if (m.active && *m.active < m.derived.slots.size()) {
    const Slot& s = m.derived.slots[*m.active];
    title = s.name;
    line = s.line;
    notes = s.notes_line;
  }
  // One sounding note is enough to brighten the title and the notes line; in silence the same
  // chord stays, dimmed.
  const bool lit = std::any_of(sounding.begin(), sounding.end(), [](bool b) { return b; });
  const float ty = c.Min.y + (compact ? 10 : 16);
  const ImRect t = kit::text_w(cx, p, {0, 1}, title, lit ? TEXT : SOFT, c.Min.x + 2, ty, compact ? 18 : 26, 0);
  const float title_right = std::min(t.Max.x, c.Min.x + 2 + 600);
  widgets::text_clipped(cx, p, ImRect(title_right + 12, ty - 9, c.Max.x, ty + 9), line, SOFT, 11);

  // Notes 36 to 96 span five octaves of seven white keys plus the top C, which makes 36.
  const float kw = c.GetWidth() / 36;
  const float y0 = ty + (compact ? 14 : 22), y1 = c.Max.y - (compact ? 16 : 22);
  int j = 0;
  // White keys go first, because the black keys painted in the second pass must lie over them.
  for (int note = 36; note <= 96; ++note) {
    if (!is_white(note)) continue;
    const float x = c.Min.x + static_cast<float>(j++) * kw;
    p->AddRectFilled(ImVec2(x, y0), ImVec2(x + kw - 0.8f, y1),
                     theme::to_im(sounding[static_cast<size_t>(note)] ? GOLD : rgb(0xCF, 0xD2, 0xD7)), 2,
                     ImDrawFlags_RoundCornersBottom);
    // Octave numbers put note 60 at C4, so note 36 is labelled 36 / 12 - 1 = 2.
    if (!compact && note % 12 == 0)
      widgets::num(cx, p, ImVec2(x + kw / 2, y1 - 6), {widgets::Align::Centre, widgets::Align::Centre},
                   std::to_string(note / 12 - 1), 7.5f, rgb(0x70, 0x74, 0x7B));
  }
  j = 0;
  for (int note = 36; note <= 96; ++note) {
    if (is_white(note)) {
      ++j;
      continue;
    }
    // Here j counts the white keys already passed, so a black key is centred on the border before
    // the next white one: note 37 has j = 1 and straddles the line between C and D.
    const float x = c.Min.x + static_cast<float>(j) * kw;
    p->AddRectFilled(ImVec2(x - 0.32f * kw, y0), ImVec2(x + 0.32f * kw, y0 + 0.58f * (y1 - y0)),
                     theme::to_im(sounding[static_cast<size_t>(note)] ? rgb(0xC1, 0x8C, 0x3B) : rgb(0x1C, 0x1D, 0x21)), 1,
                     ImDrawFlags_RoundCornersBottom);
  }
  widgets::text_clipped(cx, p, ImRect(c.Min.x + 2, y1 + 2, c.Max.x, c.Max.y), notes, lit ? TEXT : DIM,
                        compact ? 10 : 11.5f);
}

}  // namespace plenvor::panels::lindell
