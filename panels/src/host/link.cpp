/*
 * Lays out a line of text, tests the pointer against it, then paints it and opens its address on a
 * click; the order matters because the laid-out size fixes the hit area and the hover result picks
 * the paint colour.
 */
#include "host/link.h"

#include "host/open_url.h"
#include "theme/text_format.h"
#include "ui/galley.h"
#include "ui/response.h"

namespace plenvor::panels::host {

ImRect link(ui::Ui& ui, widgets::Anchor anchor, std::string_view text, std::string_view address,
            std::string_view salt, ImVec2 pos, theme::Rgba colour, theme::Rgba hover_colour) {
  theme::TextFormat format;
  format.size = 11;
  format.colour = colour;
  ui::Galley g = ui::layout(ui.cx, text, format);
  const ImVec2 at = widgets::anchored(pos, anchor, g.size);
  const ImRect box(at, ImVec2(at.x + g.size.x, at.y + g.size.y));

  // The hit area reaches 2 pixels further on each side than the box returned to the caller.
  const ImRect sense(box.Min.x - 2, box.Min.y - 2, box.Max.x + 2, box.Max.y + 2);
  const ui::Response r = ui::interact(ui, sense, ui.make_id("panel_link", salt), ui::CLICK);

  if (r.hovered) g.format.colour = hover_colour;
  ui::paint(ui.painter, box.Min, g);
  if (r.hovered) {
    ui.painter->AddLine(ImVec2(box.Min.x, box.Max.y), box.Max, theme::to_im(theme::alpha(hover_colour, 0.6f)),
                        1.0f);
    ui.cx.set_cursor(ui::Cursor::PointingHand);
  }
  if (r.clicked) open_url(address);
  return box;
}

}  // namespace plenvor::panels::host
