/*
 * Draws the kit's buttons, text helpers and search field, with colours worked out for each frame
 * from the response's hover, held and focus state. button_at makes an id and goes through
 * button_impl, which gets the response, lets button_paint draw the background, and uses the label
 * colour it returns for the icon and text on top. tbtn_at only paints, for a response its caller
 * already has. search_field wraps ImGui's text input in the same look and adds a button that
 * empties it.
 */
#include "kit/buttons.h"

#include <algorithm>
#include <cmath>

#include <imgui_stdlib.h>

#include "icons/icons.h"
#include "kit/paint.h"
#include "theme/theme.h"
#include "ui/galley.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kit {

namespace {

using namespace theme::palette;
using theme::rgb;
using theme::Rgba;

// Fractions are cut off rather than rounded, after which the value is limited so that the
// narrowing cannot wrap.
Rgba channels(float r, float g, float b) {
  const auto t = [](float v) { return static_cast<uint8_t>(std::clamp(std::trunc(v), 0.0f, 255.0f)); };
  return rgb(t(r), t(g), t(b));
}

// Takes the fraction f off each channel: 42 darkened by 0.18 is 34.44, stored as 34.
Rgba darken(Rgba c, float f) { return channels(c.r - f * c.r, c.g - f * c.g, c.b - f * c.b); }

ui::Response button_impl(ui::Ui& ui, const ImRect& rect, ImGuiID id, std::string_view label, uint8_t icon,
                         uint8_t style, bool enabled) {
  // A disabled button senses only hovering, so it reports no clicks.
  const ui::Response r = ui::interact(ui, rect, id, enabled ? ui::CLICK : ui::HOVER);
  const Rgba colour = button_paint(ui, rect, r, style, enabled);
  const float size = rect.GetHeight() >= 34 ? 12.5f : 11.5f;
  const float weight = std::min<uint8_t>(style, 3) == 0 ? 600 : 510;
  // Must match the size and weight given to text_w below, or the measured width would be wrong and
  // the label off centre.
  theme::TextFormat f = theme::weighted(colour, size, weight);
  const float label_w = ui::layout(ui.cx, label, f).size.x;
  // Icon and label are centred as one group. Around x = 100 with a label 40 wide, start is 70: the
  // icon covers 69 to 85 and the label 90 to 130.
  const float slot = icon == NO_ICON ? 0.0f : 20.0f;
  const float start = rect.GetCenter().x - (slot + label_w) / 2, cy = rect.GetCenter().y;
  if (icon != NO_ICON)
    icons::draw(ui.painter, ImRect(start + 7 - 8, cy - 8, start + 7 + 8, cy + 8), icon, colour);
  text_w(ui.cx, ui.painter, {0, 1}, label, colour, start + slot, cy, size, weight);
  return r;
}

}  // namespace

ImRect text_w(ui::Context& cx, ImDrawList* painter, TextAlign align, std::string_view text, Rgba colour,
              float x, float y, float size, float weight) {
  // Only the three colour channels are passed on, so the alpha of `colour` has no effect.
  theme::TextFormat f = theme::weighted(rgb(colour.r, colour.g, colour.b), size, weight);
  const ui::Galley g = ui::layout(cx, text, f);
  const float w = g.size.x, h = g.size.y;
  // Horizontally 0 puts the left edge at x, 1 the middle and anything else the right edge.
  // Vertically 0 is the top, 2 the bottom and anything else the middle.
  const float left = align.h == 0 ? x : align.h == 1 ? x - w / 2 : x - w;
  const float top = align.v == 0 ? y : align.v == 2 ? y - h : y - h / 2;
  ui::paint(painter, ImVec2(left, top), g);
  return ImRect(left, top, left + w, top + h);
}

float text_width(ui::Context& cx, std::string_view text, float size) {
  // Measured at weight 0, as paragraph draws, and not at the 510 or 600 used for button labels.
  return ui::layout(cx, text, theme::weighted(TEXT, size, 0)).size.x;
}

float paragraph(ui::Context& cx, ImDrawList* painter, std::string_view text, Rgba colour, float left,
                float top, float width, float size) {
  theme::TextFormat f = theme::weighted(colour, size, 0);
  f.line_height = size * 1.42f;
  ui::Wrap wrap;
  // The lower limit of 10 keeps a narrow or negative width from reaching the layout.
  wrap.width = std::max(width, 10.0f);
  const ui::Galley g = ui::layout(cx, text, f, wrap);
  ui::paint(painter, ImVec2(left, top), g);
  return g.size.y;
}

ui::Response button_at(ui::Ui& ui, const ImRect& rect, std::string_view id, std::string_view label,
                       uint8_t icon, uint8_t style, bool enabled) {
  return button_impl(ui, rect, ui.make_id("btn", id), label, icon, style, enabled);
}

ui::Response button_at(ui::Ui& ui, const ImRect& rect, std::pair<std::string_view, std::string_view> id,
                       std::string_view label, uint8_t icon, uint8_t style, bool enabled) {
  return button_impl(ui, rect, ui.make_id("btn", id.first, id.second), label, icon, style, enabled);
}

// Styles above 3 are treated as 3. Disabled buttons keep the plain fill and grey label set at the
// start, with no hover fade, darkening or focus ring; style 2 has no fill at rest. The order is
// fill, edge, ring, so that each stays visible over the one before.
Rgba button_paint(ui::Ui& ui, const ImRect& rect, const ui::Response& r, uint8_t style, bool enabled) {
  style = std::min<uint8_t>(style, 3);
  Rgba fill_c = WINDOW, label = rgb(0x4A, 0x4F, 0x57);
  bool has_fill = style != 2;
  if (enabled) {
    // The fade is stored under an id derived from the button's own, so each button fades by
    // itself. t drives the mix below: style 1 goes from 42, 46, 51 at 0 to 54, 59, 66 at 1.
    const float t = ui::animate_bool(ui.cx, ui::combine(r.id, "hov"), r.hovered, theme::ANIMATION_TIME);
    switch (style) {
      case 0:
        fill_c = channels(227 + 28 * 0.14f * t, 165 + 90 * 0.14f * t, 69 + 186 * 0.14f * t);
        label = rgb(0x17, 0x14, 0x0E);
        break;
      case 1:
        fill_c = channels(42 + 12 * t, 46 + 13 * t, 51 + 15 * t);
        label = channels(217 + 38 * t, 220 + 35 * t, 225 + 30 * t);
        break;
      case 2:
        has_fill = t > 0;
        fill_c = channels(32 + 22 * t, 35 + 24 * t, 39 + 27 * t);
        label = channels(154 + 63 * t, 160 + 60 * t, 169 + 56 * t);
        break;
      default:
        fill_c = channels(42 + 64 * t, 46 + 21 * t, 51 + 15 * t);
        // The label takes only a quarter of the way to white: at t = 1 red goes from 224 to 231
        // and green from 106 to 143.
        label = channels(224 + 31 * t / 4, 106 + 149 * t / 4, 94 + 161 * t / 4);
        break;
    }
    if (r.held) fill_c = darken(fill_c, 0.18f);
  }
  if (has_fill) fill(ui.painter, rect, 3, fill_c);
  if (style == 1 || style == 3) stroke_inside(ui.painter, rect, 3, 1, EDGE);
  if (enabled && r.has_focus) focus_ring(ui.painter, rect);
  return label;
}

void tbtn_at(ui::Ui& ui, const ImRect& rect, const ui::Response& r, std::string_view label, bool selected,
             Rgba accent) {
  const Rgba base = r.hovered ? HOVER : IDLE;
  Rgba fill_c = base;
  // Held comes before selected, so a press shows on both kinds. A selected button under the
  // pointer moves 12% towards white: a channel of 200 becomes 206.
  if (r.held) {
    fill_c = darken(selected ? accent : base, 0.2f);
  } else if (selected) {
    fill_c = r.hovered ? channels(accent.r + 0.12f * (255 - accent.r), accent.g + 0.12f * (255 - accent.g),
                                  accent.b + 0.12f * (255 - accent.b))
                       : accent;
  }
  fill(ui.painter, rect, 2, fill_c);
  Rgba label_c = rgb(0x17, 0x14, 0x0E);
  if (!selected) {
    stroke_inside(ui.painter, rect, 2, 1, EDGE);
    label_c = r.hovered ? TEXT : TEXT_DIM;
  }
  if (r.has_focus) focus_ring(ui.painter, rect);
  widgets::text(ui.cx, ui.painter, rect.GetCenter(), {widgets::Align::Centre, widgets::Align::Centre}, label,
                std::clamp(rect.GetHeight() * 0.62f, 9.0f, 11.0f), label_c);
}

std::pair<bool, ui::Response> search_field(ui::Ui& ui, const ImRect& rect, std::string_view id,
                                           std::string& text, std::string_view hint) {
  const float cy = rect.GetCenter().y;
  // The box is painted first because the ImGui field goes on top with a transparent frame.
  fill(ui.painter, rect, 3, DEEP);
  stroke_inside(ui.painter, rect, 3, 1, EDGE);
  icons::draw(ui.painter, ImRect(rect.Min.x + 5, cy - 8, rect.Min.x + 21, cy + 8), icons::SEARCH, HINT);

  const ImGuiID editor_id = ui.make_id(id);
  ImFont* font = ui.cx.fonts.get(theme::Family::Proportional, 12);
  ImGui::SetCursorScreenPos(ImVec2(rect.Min.x + 24, rect.Min.y));
  // Centres a 12 point line: a field 24 high gets 6 above and below.
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, (rect.GetHeight() - 12) / 2));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, ImGui::ColorConvertU32ToFloat4(theme::to_im(HINT)));
  ImGui::PushFont(font);
  // Leaves 24 points for the icon and 22 for the clear button, and stays at 1 or more in a narrow
  // field.
  ImGui::SetNextItemWidth(std::max(rect.GetWidth() - 24 - 22, 1.0f));
  // The fixed "##search" label is hashed with this id, which keeps several search fields apart.
  ImGui::PushOverrideID(editor_id);
  // ImGui needs a string ending in a null character, which a string_view does not promise.
  const std::string hint_text(hint);
  bool changed = ImGui::InputTextWithHint("##search", hint_text.c_str(), &text);
  ui::Response r;
  // These calls describe the last ImGui item, so they must follow the input before anything else
  // is submitted. The pops after them match the pushes above in number.
  r.id = ImGui::GetItemID();
  r.rect = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
  r.hovered = ImGui::IsItemHovered();
  r.has_focus = ImGui::IsItemActive();
  ImGui::PopID();
  ImGui::PopFont();
  ImGui::PopStyleColor(2);
  ImGui::PopStyleVar();
  if (r.has_focus) stroke_inside(ui.painter, rect, 3, 1, theme::alpha(ACCENT, 0.7f));

  if (!text.empty()) {
    const ImRect square(rect.Max.x - 11 - 8, cy - 8, rect.Max.x - 11 + 8, cy + 8);
    const ui::Response clear = ui::interact(ui, square, ui::combine(editor_id, "clear"), ui::CLICK);
    icons::draw(ui.painter, inset(square, 2), icons::CLEAR, clear.hovered ? TEXT : HINT);
    if (clear.clicked) {
      text.clear();
      // ImGui did not make this edit, so it is reported here for the caller to see the emptied
      // text as a change.
      changed = true;
    }
  }
  return {changed, r};
}

}  // namespace plenvor::panels::kit
