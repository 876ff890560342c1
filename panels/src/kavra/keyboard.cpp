/*
 * Draws the keys in two passes over a list of the white keys in the range, which share the width
 * equally. The first pass paints the white keys with the C labels, and the second places each
 * black key on the boundary after the white key below it. The passes must keep this order, since
 * black keys overlap their white neighbours and have to lie on top. Nothing is kept between calls.
 */
#include "kavra/keyboard.h"

#include <string>
#include <vector>

#include "kit/paint.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kavra {

namespace {

constexpr theme::Rgba WHITE_KEY = theme::rgb(0xCF, 0xC3, 0xB6);
constexpr theme::Rgba BLACK_KEY = theme::rgb(0x1C, 0x17, 0x14);
constexpr theme::Rgba LABEL = theme::rgb(0x6F, 0x63, 0x59);
constexpr theme::Rgba LIT_LABEL = theme::rgb(0x0F, 0x0C, 0x0B);

// The remainder keeps the sign of the key in C++, so 12 is added and reduced again: key -1 gives
// -1, then 11.
int pitch_class(int key) { return ((key % 12) + 12) % 12; }

}  // namespace

bool is_black_key(int key) {
  const int pc = pitch_class(key);
  return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

void keyboard(ui::Ui& ui, const ImRect& rect, int low, int high, bool lit, int note, theme::Rgba colour) {
  std::vector<int> whites;
  for (int k = low; k <= high; ++k)
    if (!is_black_key(k)) whites.push_back(k);
  // Without a white key, as for low above high, the width per key below would divide by zero.
  if (whites.empty()) return;
  ImDrawList* p = ui.painter;
  const float kw = rect.GetWidth() / static_cast<float>(whites.size()), kh = rect.GetHeight();
  for (size_t i = 0; i < whites.size(); ++i) {
    const int k = whites[i];
    const bool on = lit && k == note;
    const float xl = rect.Min.x + kw * static_cast<float>(i), xr = xl + kw - 1;
    p->AddRectFilled(ImVec2(xl, rect.Min.y), ImVec2(xr, rect.Max.y), theme::to_im(on ? colour : WHITE_KEY), 3,
                     ImDrawFlags_RoundCornersBottom);
    if (on)
      p->AddRectFilled(ImVec2(xl - 2, rect.Min.y - 2), ImVec2(xr + 2, rect.Max.y + 2),
                       theme::to_im(theme::alpha(colour, 63 / 255.0f)), 4);
    // Key 60 is labelled C4 (60 / 12 - 1). The label comes after the lit overlay, so the glow
    // doesn't cover it.
    if (pitch_class(k) == 0)
      widgets::text(ui.cx, p, ImVec2((xl + xr) / 2, rect.Max.y - 7),
                    {widgets::Align::Centre, widgets::Align::Centre}, "C" + std::to_string(k / 12 - 1), 8,
                    on ? LIT_LABEL : LABEL);
  }
  for (size_t i = 0; i < whites.size(); ++i) {
    const int b = whites[i] + 1;
    if (b > high || !is_black_key(b)) continue;
    // The right edge of white key i; the black key reaches 0.3 of a white key's width to either
    // side of it.
    const float edge = rect.Min.x + kw * static_cast<float>(i + 1);
    p->AddRectFilled(ImVec2(edge - 0.3f * kw, rect.Min.y), ImVec2(edge + 0.3f * kw, rect.Min.y + 0.6f * kh),
                     theme::to_im(lit && b == note ? colour : BLACK_KEY), 2, ImDrawFlags_RoundCornersBottom);
  }
}

}  // namespace plenvor::panels::kavra
