// The kit's frame, choosers, lamp buttons and waveform line.
#include <algorithm>
#include <cmath>

#include "kavra/kit.h"
#include "kit/paint.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::kavra {

namespace {

using widgets::Align;
using widgets::Anchor;

// Draws the kit's controls in immediate mode: one call paints a control, reads its input and
// reports the click of that same frame. cells and lamp_with hold the drawing and hit test for
// choosers and lamps. seg and lamp hand the result back to their caller, while sseg and slamp read
// a parameter from the host and write a click back through sset. card paints over its whole
// rectangle, so it has to run before the content that goes into the area it returns. wave_line
// only paints and takes no input.
constexpr Anchor LEFT_CENTRE{Align::Start, Align::Centre};
constexpr Anchor CENTRED{Align::Centre, Align::Centre};
constexpr Rgba SEG_FILL = theme::rgb(0x67, 0x51, 0x2E);
constexpr Rgba SEG_EDGE = theme::rgb(0xBB, 0x90, 0x49);
constexpr Rgba SEG_TEXT = theme::rgb(0xFA, 0xDB, 0xA4);

ImU32 im(Rgba c) { return theme::to_im(c); }

struct CellLook {
  Rgba fill, edge, text;
};

// Draws the cells; answers the clicked cell when it is not the selected one.
std::optional<size_t> cells(ui::Ui& ui, const ImRect& rect, ImGuiID id,
                            std::span<const std::string_view> labels, size_t selected, const CellLook& look) {
  // The well is painted before the empty check, so a chooser without labels still shows its
  // background, and the division by the label count below never meets zero.
  kit::fill(ui.painter, rect, 4, WELL);
  if (labels.empty()) return std::nullopt;
  const float cw = rect.GetWidth() / static_cast<float>(labels.size());
  // Text is half the height within 9 to 11.5: a 20 px high chooser gets 10, a 30 px one stops at
  // 11.5.
  const float size = std::clamp(rect.GetHeight() / 2, 9.0f, 11.5f);
  std::optional<size_t> picked;
  for (size_t i = 0; i < labels.size(); ++i) {
    const float x = rect.Min.x + static_cast<float>(i) * cw;
    // The inset of 1.5 on both sides leaves a 3 px gap between neighbours that belongs to no cell
    // and takes no click.
    const ImRect cell(x + 1.5f, rect.Min.y + 1.5f, x + cw - 1.5f, rect.Max.y - 1.5f);
    const ui::Response r = ui::interact(ui, cell, ui::combine(id, i), ui::CLICK);
    Rgba text = TEXT;
    if (i == selected) {
      kit::fill(ui.painter, cell, 3, look.fill);
      kit::stroke_inside(ui.painter, cell, 3, 1, look.edge);
      text = look.text;
    } else if (r.hovered) {
      kit::fill(ui.painter, cell, 3, HOVER);
      text = BRIGHT;
    }
    widgets::text(ui.cx, ui.painter, cell.GetCenter(), CENTRED, labels[i], size, text);
    // A click on the selected cell is dropped, so sseg does not write a value the parameter
    // already has. A selected index past the last label highlights nothing and lets every cell be
    // picked.
    if (r.clicked && i != selected) picked = i;
  }
  return picked;
}

ui::Response lamp_with(ui::Ui& ui, const ImRect& rect, ImGuiID id, std::string_view label, bool on,
                       Rgba colour) {
  const ui::Response r = ui::interact(ui, rect, id, ui::CLICK);
  kit::fill(ui.painter, rect, 4, r.hovered ? HOVER : WELL);
  kit::stroke_inside(ui.painter, rect, 4, 1, on ? mixc(BORDER, colour, 0.7f) : BORDER);
  const ImVec2 dot(rect.Min.x + 9, (rect.Min.y + rect.Max.y) / 2);
  if (on) {
    // The halo goes down before the core dot, which would otherwise be tinted by it.
    ui.painter->AddCircleFilled(dot, 5, im(kavra::alpha(colour, 63 / 255.0f)));
    ui.painter->AddCircleFilled(dot, 2.8f, im(colour));
  } else {
    ui.painter->AddCircleFilled(dot, 2.8f, im(DIM));
  }
  widgets::text(ui.cx, ui.painter, ImVec2(rect.Min.x + 17, dot.y), LEFT_CENTRE, label, 10.5f,
                on ? BRIGHT : TEXT);
  return r;
}

}  // namespace

ImRect card(ui::Ui& ui, const ImRect& rect, std::string_view title, Rgba accent) {
  ImDrawList* p = ui.painter;
  kit::fill(p, rect, 7, CARD);
  p->AddRectFilled(rect.Min, ImVec2(rect.Max.x, rect.Min.y + 26), im(HOVER), 7, ImDrawFlags_RoundCornersTop);
  kit::outline(p, ImVec2(rect.Min.x - 0.5f, rect.Min.y - 0.5f), ImVec2(rect.Max.x + 0.5f, rect.Max.y + 0.5f),
               im(OUTLINE), 7.5f);
  kit::stroke_inside(p, rect, 7, 1, BORDER);
  kit::fill(p, ImRect(rect.Min.x + 10, rect.Min.y + 9, rect.Min.x + 13, rect.Min.y + 18), 1, accent);
  widgets::caps(ui.cx, p, ImVec2(rect.Min.x + 19, rect.Min.y + 13.5f), LEFT_CENTRE, title, TEXT);
  // The content area starts 2 px below the 26 px title band. A 300 by 200 card at the origin
  // returns (10, 28) to (290, 192).
  return ImRect(rect.Min.x + 10, rect.Min.y + 28, rect.Max.x - 10, rect.Max.y - 8);
}

std::optional<size_t> seg(ui::Ui& ui, const ImRect& rect, std::string_view salt,
                          std::span<const std::string_view> labels, size_t selected) {
  return cells(ui, rect, ui.make_id(salt), labels, selected, {SEG_FILL, SEG_EDGE, SEG_TEXT});
}

void sseg(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
          ParamRef param, std::span<const std::string_view> labels, Rgba colour) {
  const CellLook look{mixc(HOVER, colour, 0.32f), mixc(BORDER, colour, 0.7f), mixc(colour, WHITE, 0.45f)};
  // Read before the cells are drawn, so a click is painted as selected from the next frame on.
  const size_t selected = seg_index(host.model(param));
  if (const auto picked =
          cells(ui, rect, ui.make_id("sseg", snapshot.id, param.name()), labels, selected, look))
    sset(host, param, static_cast<double>(*picked));
}

ui::Response lamp(ui::Ui& ui, const ImRect& rect, std::string_view salt, std::string_view label, bool on,
                  Rgba colour) {
  return lamp_with(ui, rect, ui.make_id(salt), label, on, colour);
}

void slamp(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot,
           ParamRef param, std::string_view label, Rgba colour) {
  // The parameter counts as on above 0.5, and a click writes exactly 0 or 1.
  const bool on = host.model(param) > 0.5;
  const ui::Response r =
      lamp_with(ui, rect, ui.make_id("slamp", snapshot.id, param.name()), label, on, colour);
  if (r.hovered) ui::tooltip(ui, r, param.spec().help);
  if (r.clicked) sset(host, param, on ? 0.0 : 1.0);
}

void wave_line(ImDrawList* painter, const ImRect& rect, const WaveMix& mix, Rgba colour, bool glow) {
  std::array<ImVec2, 97> pts;
  const float mid = (rect.Min.y + rect.Max.y) / 2, h = rect.GetHeight();
  for (size_t i = 0; i < pts.size(); ++i) {
    const float t = static_cast<float>(i) / 96;
    // Shows one and a half cycles, from phase 0.25 to 1.75. Taking off the floor wraps this into
    // 0..1 for wave_sample: the middle point, t = 0.5, has phase 1.0 and samples at 0.
    const float phase = 1.5f * t + 0.25f;
    const float s = wave_sample(mix, phase - std::floor(phase));
    // Screen y grows downwards, hence the minus. At a height of 50 a sample of 1 lies 18 px above
    // the middle.
    pts[i] = ImVec2(rect.Min.x + t * rect.GetWidth(), mid - 0.36f * s * h);
  }
  if (glow)
    painter->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(kavra::alpha(colour, 45 / 255.0f)), 0,
                         4);
  painter->AddPolyline(pts.data(), static_cast<int>(pts.size()), im(colour), 0, colour.a == 0 ? 0.0f : 1.6f);
}

}  // namespace plenvor::panels::kavra
